# SPDX-License-Identifier: GPL-3.0-or-later
"""What the browser tests share: the web build served on localhost, Debian's
Chromium driven through chromedriver (WebDriver, and the DevTools protocol
where WebDriver has no word for a thing), a small PNG reader, and for the
recordings and the world table: native replays, downloads, a run played in
the page and the world table's server.

Chromium is looked for on PATH (chromium, chromium-browser, google-chrome)
unless KL_CHROMIUM names it; chromedriver likewise, or KL_CHROMEDRIVER. A
machine without them skips the tests (exit status 77)."""

import base64
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

SKIP = 77


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def wait(description, get, timeout, interval=0.1):
    """The first value of get() that is true, asked for every interval
    seconds for up to timeout seconds; description says what is awaited
    ("for the first picture", "until the menu shows")."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = get()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out after %s s waiting %s" % (timeout, description))


class Checks:
    """The checks of a test, each printed as it is made; status() prints the
    count and gives the exit status."""

    def __init__(self):
        self.outcomes = []

    def __call__(self, what, ok, detail=""):
        self.outcomes.append(ok)
        print("%s %s %s" % ("ok  " if ok else "FAIL", what, detail))
        return ok

    def status(self):
        failed = self.outcomes.count(False)
        print("%d passed, %d failed" % (len(self.outcomes) - failed, failed))
        return 1 if failed else 0


def run_parts(argv, *parts):
    """The whole of a test made of parts, each given the server of the web
    build (argv[1]) and the checks: skipped without a web build; returns the
    exit status."""
    web_build = argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        skip("no web build in %s (make web)" % web_build)
    server = Server(web_build)
    check = Checks()
    try:
        for part in parts:
            part(server, check)
    except AssertionError as error:
        check(str(error), False)
    finally:
        server.close()
    return check.status()


def find_tool(variable, names, extra=()):
    named = os.environ.get(variable)
    if named:
        return named
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    for path in extra:
        if os.access(path, os.X_OK):
            return path
    return None


class Server:
    """Serves the web build at / and a folder of test files at /cases/ on
    127.0.0.1, on a port of its own (or the one given, to come back on after
    a close), until closed. faults maps a file's name to what goes wrong
    when it is asked for: an HTTP status (404, 500), "drop" (the connection
    is cut halfway through) or "type" (sent as application/octet-stream)."""

    def __init__(self, web_dir, cases_dir=None, port=0):
        web_dir = os.path.abspath(web_dir)
        cases_dir = os.path.abspath(cases_dir) if cases_dir else None
        self.faults = faults = {}

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                                  **{".wasm": "application/wasm", ".js": "text/javascript"})

            def send_head(self):
                fault = faults.get(os.path.basename(self.path.split("?", 1)[0]))
                if isinstance(fault, int):
                    self.send_error(fault)
                    return None
                if fault == "drop":
                    with open(self.translate_path(self.path), "rb") as f:
                        body = f.read()
                    self.send_response(200)
                    self.send_header("Content-Type", "application/wasm")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body[:len(body) // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    return None
                return super().send_head()

            def guess_type(self, path):
                if faults.get(os.path.basename(path)) == "type":
                    return "application/octet-stream"
                return super().guess_type(path)

            def end_headers(self):
                # As a plain server may: the browser asks again at each visit.
                self.send_header("Cache-Control", "no-cache")
                super().end_headers()

            def translate_path(self, path):
                path = path.split("?", 1)[0].split("#", 1)[0]
                if cases_dir and path.startswith("/cases/"):
                    return os.path.join(cases_dir, os.path.basename(path))
                return os.path.join(web_dir, path.lstrip("/"))

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium through chromedriver, with a fresh profile."""

    def __init__(self, width=1024, height=800, mobile=None):
        try:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
        except ImportError:
            skip("python3-selenium is not installed")
        chromium = find_tool("KL_CHROMIUM", ["chromium", "chromium-browser", "google-chrome"])
        driver = find_tool("KL_CHROMEDRIVER", ["chromedriver"], ["/usr/lib/chromium/chromedriver"])
        if not chromium:
            skip("chromium is not installed")
        if not driver:
            skip("chromedriver is not installed")
        self.profile = tempfile.mkdtemp(prefix="kl-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        arguments = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-quic",
                     "--disable-features=Translate,MediaRouter", "--autoplay-policy=user-gesture-required",
                     "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            # Chromium's sandbox does not run as root.
            arguments.append("--no-sandbox")
        for argument in arguments:
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service(executable_path=driver), options=options)
        self.driver.set_script_timeout(120)
        if mobile:
            # A phone: its screen in CSS pixels, three device pixels to each,
            # and touch instead of a mouse.
            self.cdp("Emulation.setDeviceMetricsOverride", width=mobile[0], height=mobile[1], deviceScaleFactor=3,
                     mobile=True)
            self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def open(self, url):
        self.driver.get(url)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def rect(self, selector):
        """An element's [left, top, width, height] in CSS pixels."""
        return self.run("var r = document.querySelector(arguments[0]).getBoundingClientRect();"
                        "return [r.left, r.top, r.width, r.height];", selector)

    def click(self, selector):
        """A click of the mouse on the middle of the element, as a player's."""
        left, top, width, height = self.rect(selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent", type=kind, x=left + width / 2, y=top + height / 2, button="left",
                     clickCount=1)

    def wait_for(self, condition_js, timeout, what):
        return wait("for " + what, lambda: self.run("return " + condition_js), timeout, 0.05)

    def read_file(self, name):
        return base64.b64decode(self.run("return klPage.readFile(arguments[0])", name))

    def hide(self):
        """Another tab to the front: this page is hidden (as with the phone's
        screen turned off)."""
        self.other_tab = self.cdp("Target.createTarget", url="about:blank")["targetId"]
        self.wait_for("document.visibilityState === 'hidden'", 10, "the page to be hidden")

    def show(self):
        """The other tab closed: this page comes back to the front."""
        self.cdp("Target.closeTarget", targetId=self.other_tab)
        mine = [t["targetId"] for t in self.cdp("Target.getTargets")["targetInfos"]
                if t["type"] == "page" and t["targetId"] != self.other_tab]
        self.cdp("Target.activateTarget", targetId=mine[0])
        self.wait_for("document.visibilityState === 'visible'", 10, "the page to be shown again")

    # The frame log of ?frame-log as written so far (under a temporary name
    # until the program ends).
    FRAME_LOG = ("var log = FS.readdir('/tmp').filter(function(n) { return /^frames\\.log(\\..*\\.tmp)?$/.test(n); })[0];"
                 "var bytes = Module.klReadFile('/tmp/' + log);")

    def frame_steps(self):
        """The number of steps in the page's frame log so far (?frame-log)."""
        return self.run(self.FRAME_LOG + "var n = 0; for (var i = 0; i < bytes.length; ++i) if (bytes[i] === 10) ++n;"
                        "return n;")

    def frame_times_us(self):
        """The end of every step in the frame log so far, in microseconds."""
        text = self.run(self.FRAME_LOG + "return new TextDecoder().decode(bytes);")
        return [int(line) for line in text.split()]

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


# ---- PNG ------------------------------------------------------------------

class Picture:
    """A decoded PNG: width, height, and per pixel either a palette index
    (colour type 3, with palette as RGB triples) or an RGB(A) tuple."""

    def __init__(self, width, height, colour_type, pixels, palette):
        self.width, self.height = width, height
        self.colour_type = colour_type
        self.pixels = pixels      # rows of values
        self.palette = palette    # list of (r, g, b), or None

    def rgb(self, x, y):
        value = self.pixels[y][x]
        return self.palette[value] if self.colour_type == 3 else value[:3]


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, palette, header = 8, b"", None, None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(data[at + 4:at + 8 + length]) & 0xFFFFFFFF != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            raise ValueError("bad CRC in " + kind.decode())
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour_type not in (2, 3, 6):
        raise ValueError("unsupported PNG layout")
    channels = {2: 3, 3: 1, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
        previous = line
        if channels == 1:
            rows.append(list(line))
        else:
            rows.append([tuple(line[i:i + channels]) for i in range(0, stride, channels)])
    return Picture(width, height, colour_type, rows, palette)


# ---- A player at the keyboard ----------------------------------------------

# Keys as the DevTools protocol sends them: key, code, Windows key code, and
# the text a press types (None for keys that type nothing).
KEYS = {
    "Up": ("ArrowUp", "ArrowUp", 38, None),
    "Down": ("ArrowDown", "ArrowDown", 40, None),
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Esc": ("Escape", "Escape", 27, None),
    "Space": (" ", "Space", 32, " "),
    "F10": ("F10", "F10", 121, None),
    "Tab": ("Tab", "Tab", 9, None),
    "Right": ("ArrowRight", "ArrowRight", 39, None),
}
SHIFT = {"lshift": ("ShiftLeft", 1), "rshift": ("ShiftRight", 2)}


class Player:
    """Presses keys on the page through the DevTools protocol's input events
    (as a keyboard would: keydown, then keyup) and looks at the picture in
    screenshots of the page."""

    def __init__(self, browser):
        self.browser = browser

    def _send(self, kind, key, code, vk, text=None, location=0, modifiers=0):
        params = dict(type=kind, key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk,
                      location=location, modifiers=modifiers)
        if text is not None:
            params["text"] = text
            params["unmodifiedText"] = text
        self.browser.cdp("Input.dispatchKeyEvent", **params)

    def press(self, name, hold_s=0.05):
        self.key_down(name)
        time.sleep(hold_s)
        self.key_up(name)

    def key_down(self, name):
        key, code, vk, text = KEYS[name]
        self._send("keyDown" if text else "rawKeyDown", key, code, vk, text)

    def key_up(self, name):
        key, code, vk, _ = KEYS[name]
        self._send("keyUp", key, code, vk)

    def type(self, text):
        """Each character as a key of a German keyboard would type it."""
        for character in text:
            code = {"ä": "Quote", "ö": "Semicolon", "ü": "BracketLeft", "ß": "Minus"}.get(
                character, "Key" + character.upper() if character.isalpha() else "")
            self._send("keyDown", character, code, ord(character.upper()) if character.isascii() else 0, character)
            time.sleep(0.03)
            self._send("keyUp", character, code, 0)
            time.sleep(0.03)

    def shift(self, side, held):
        code, location = SHIFT[side]
        self._send("rawKeyDown" if held else "keyUp", "Shift", code, 16, None, location, 8 if held else 0)

    def picture(self):
        """The picture as the page shows it: a screenshot of the canvas,
        read at the centre of each of the 320x200 source pixels."""
        rect = self.browser.run("var r = document.getElementById('screen').getBoundingClientRect();"
                                "return [r.left, r.top, r.width, r.height, window.devicePixelRatio];")
        shot = self.browser.cdp("Page.captureScreenshot", format="png",
                                clip=dict(x=rect[0], y=rect[1], width=rect[2], height=rect[3], scale=1))
        data = base64.b64decode(shot["data"])
        if os.environ.get("KL_SHOTS"):
            self.shots = getattr(self, "shots", 0) + 1
            with open(os.path.join(os.environ["KL_SHOTS"], "shot%03d.png" % self.shots), "wb") as f:
                f.write(data)
        return SourceView(read_png(data))


class Finger:
    """Touches the page through the DevTools protocol's touch events, as a
    finger on a phone's screen would."""

    def __init__(self, browser):
        self.browser = browser

    def _touch(self, kind, x=None, y=None):
        points = [] if x is None else [dict(x=x, y=y, id=1, radiusX=4, radiusY=4, force=1)]
        self.browser.cdp("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def centre(self, selector):
        left, top, width, height = self.browser.rect(selector)
        return left + width / 2, top + height / 2

    def tap(self, selector, hold_s=0.05):
        x, y = self.centre(selector)
        self._touch("touchStart", x, y)
        time.sleep(hold_s)
        self._touch("touchEnd")

    def hold(self, selector, seconds):
        self.tap(selector, seconds)

    def press(self, selector):
        """A finger put on the element's middle (and kept there)."""
        x, y = self.centre(selector)
        self._touch("touchStart", x, y)

    def lift(self):
        self._touch("touchEnd")

    def double_tap(self, selector):
        """Two taps in quick succession (the touch Esc's way)."""
        self.tap(selector, 0.03)
        time.sleep(0.06)
        self.tap(selector, 0.03)

    def drag(self, x, y, dx, steps=10, step_s=0.02):
        self._touch("touchStart", x, y)
        for i in range(1, steps + 1):
            time.sleep(step_s)
            self._touch("touchMove", x + dx * i / steps, y)
        time.sleep(step_s)
        self._touch("touchEnd")

    def drag_picture(self, dx):
        """Across the picture, from its middle, by dx CSS pixels."""
        x, y = self.centre("#screen")
        self.drag(x - dx / 2, y, dx)


class SourceView:
    """A screenshot of the picture, addressed in the game's 320x200 pixels."""

    def __init__(self, picture, width=320, height=200):
        self.shot, self.width, self.height = picture, width, height

    def rgb(self, x, y):
        sx = min(self.shot.width - 1, int((x + 0.5) * self.shot.width / self.width))
        sy = min(self.shot.height - 1, int((y + 0.5) * self.shot.height / self.height))
        return self.shot.rgb(sx, sy)

    def count(self, test, x0, y0, x1, y1):
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(self.rgb(x, y)))


# ---- Recordings and the world table ----------------------------------------

def program_version(executable):
    """The version a program says it is ("1.0.0")."""
    return subprocess.run([executable, "--version"], capture_output=True, text=True, check=True).stdout.split()[-1]


def whole_recording(program, version, body, carried="file korva.bst none\n"):
    """A recording of the format the window and the page write: the program
    and version, the files carried, the events of body, and the end line
    with the digest of everything before it."""
    text = "# A session of %s %s, recorded in its window.\nprogram %s %s\nstart 18:05:00\nmouse yes\n" \
           "joystick yes\n%s%s" % (program, version, program, version, carried, body)
    return text + "end sha256 " + hashlib.sha256(text.encode()).hexdigest() + "\n"


def replay_natively(executable, recording, strict=True):
    """The recording played with --headless (--strict: only as it was made)
    in an empty folder: the exit status, what it said, and every file the
    folder then holds but the recording."""
    folder = tempfile.mkdtemp(prefix="kl-web-replay-")
    try:
        with open(os.path.join(folder, "run.txt"), "wb") as f:
            f.write(recording)
        done = subprocess.run([os.path.abspath(executable), "--headless", "run.txt"] + (["--strict"] if strict else []), cwd=folder,
                              capture_output=True, text=True, timeout=300)
        files = {}
        for name in os.listdir(folder):
            if name != "run.txt":
                with open(os.path.join(folder, name), "rb") as f:
                    files[name] = f.read()
        return done.returncode, done.stderr, files
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def same_picture(a, b):
    """Two PNGs show the same picture: size, palette and every pixel (the
    page writes its PNGs uncompressed, so their bytes differ)."""
    a, b = read_png(a), read_png(b)
    return (a.width, a.height, a.palette, a.pixels) == (b.width, b.height, b.palette, b.pixels)


class Downloads:
    """The browser's downloads go to a folder of their own."""

    def __init__(self, browser):
        self.folder = tempfile.mkdtemp(prefix="kl-downloads-")
        browser.cdp("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.folder)

    def names(self):
        """The downloads whole so far, each with the time it was written (a
        download of the same name takes the place of the one before)."""
        return {n: os.stat(os.path.join(self.folder, n)).st_mtime_ns for n in os.listdir(self.folder)
                if not n.endswith(".crdownload")}

    def next(self, before, timeout=20):
        """The name and bytes of the first download whole since names() gave before."""
        name = wait("for a download", lambda: [n for n, t in self.names().items() if before.get(n) != t], timeout)[0]
        with open(os.path.join(self.folder, name), "rb") as f:
            return name, f.read()

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


# Counts the tones the game asks for (the page hands each to Module.klOnTone).
TONE_COUNTER = """
window.klTones = [];
var waitForModule = setInterval(function() {
  if (!window.Module || !Module.klOnTone || Module.klOnTone.counted) return;
  var heard = Module.klOnTone;
  Module.klOnTone = function(frequencyHz, durationUnits) {
    klTones.push([frequencyHz, durationUnits]);
    heard(frequencyHz, durationUnits);
  };
  Module.klOnTone.counted = true;
  clearInterval(waitForModule);
}, 1);
"""


def play_classic_run(browser, player, name):
    """A run of korvalinx-classic as a player plays it: Enter on the intro,
    the mouse left where it is until a circle hits the ball, the crash, and
    the name typed and saved to the list. The page must count its tones
    (TONE_COUNTER, added before it loads). Returns the list as the page
    stored it."""
    browser.wait_for("window.klPage && klPage.state === 'running'", 30, "the intro")
    count = "klTones.filter(function(t) { return t[0] %s 500 && t[1] === 6; }).length"
    beeps, crashes = browser.run("return [%s, %s]" % (count % "===", count % "!=="))
    # The run starts with its level beep (a press before the intro takes
    # keys is pressed again); the crash of the hit is 51 tones.
    for attempt in range(40):
        player.press("Enter")
        try:
            browser.wait_for(count % "===" + " > %d" % beeps, 1, "the level beep")
            break
        except AssertionError:
            if attempt == 39:
                raise
    try:
        browser.wait_for(count % "!==" + " >= %d" % (crashes + 51), 90, "the crash of the run")
    except AssertionError as error:
        raise AssertionError("%s (%s)" % (error, browser.run(
            "return [klRun.state, klTones.length, klTones.slice(-5), klPage.messages, document.visibilityState]")))
    player.type(name)
    player.press("Enter")
    browser.wait_for("klPage.files().indexOf('korva.bst') >= 0 && atob(klPage.readFile('korva.bst')).indexOf(%r) >= 0"
                     % name, 10, "the name in the list")
    return browser.read_file("korva.bst")


class WorldServer:
    """korvalinx-server (KL_SERVER, else the test is skipped) with its
    table in an SQLite file of a scratch folder, on a free port of
    127.0.0.1, serving web_root as the web edition; options are added to
    its command line."""

    def __init__(self, web_root, *options):
        self.executable = os.environ.get("KL_SERVER")
        if not self.executable or not os.access(self.executable, os.X_OK):
            skip("this build has no korvalinx-server")
        self.folder = tempfile.mkdtemp(prefix="kl-world-")
        self.web_root = web_root
        self.port = 0
        self.start(*options)

    def start(self, *options):
        self.process = subprocess.Popen(
            [self.executable, "--database", os.path.join(self.folder, "world.db"), "--listen",
             "127.0.0.1:%d" % self.port, "--web-root", self.web_root] + list(options),
            stdout=subprocess.PIPE, stderr=open(os.path.join(self.folder, "server.err"), "a"), text=True)
        line = self.process.stdout.readline()
        found = re.search(r"127\.0\.0\.1:(\d+)/", line)
        if not found:
            self.close()
            raise AssertionError("the server says no address: %r" % line)
        self.port = int(found.group(1))
        self.url = "http://127.0.0.1:%d/" % self.port

    def restart(self, *options):
        """The server again, on the same port and table, with other options."""
        self.process.terminate()
        self.process.wait()
        self.start(*options)

    def get(self, path):
        with urllib.request.urlopen(self.url + path.lstrip("/")) as answer:
            return answer.read()

    def table(self, game):
        return json.loads(self.get("api/v1/table?game=" + game))["runs"]

    def close(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


# The runs waiting in the page's outbox (an asynchronous script).
OUTBOX = """
var done = arguments[arguments.length - 1];
var request = indexedDB.open('korvalinx-outbox', 1);
request.onupgradeneeded = function() { request.result.createObjectStore('runs', {keyPath: 'id', autoIncrement: true}); };
request.onsuccess = function() {
  var db = request.result, all = db.transaction('runs').objectStore('runs').getAll();
  all.onsuccess = function() { db.close(); done(all.result.length); };
};
request.onerror = function() { done(-1); };
"""

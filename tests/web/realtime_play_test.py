# SPDX-License-Identifier: GPL-3.0-or-later
"""korvalinx in Chromium in real time, as a player plays it: the page opens
on the menu, the arrow keys move the highlight, Enter starts a run, the
SHIFT keys steer the ball, the run ends and asks for a name, a name with an
umlaut is typed and saved, and after a reload the table shows it. Keys go
in through the DevTools protocol's input events; what happened is read from
screenshots of the page.

    realtime_play_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

NAME = "Jürgen"


def white(c):
    return min(c) >= 225


def ball_green(c):
    return c[1] > 120 and c[0] < 90 and c[2] < 90


def lit(c):
    return max(c) > 40


def highlighted_entry(view):
    """The menu entry whose label (row 9 + 2 * entry, column 14, 8x8 font) is white."""
    found = [entry for entry in range(6) if view.count(white, 112, 72 + 16 * entry, 184, 80 + 16 * entry) > 30]
    return found[0] if len(found) == 1 else found


def ball_x(view):
    xs = [x for y in range(150, 200) for x in range(60, 270) if ball_green(view.rgb(x, y))]
    return sum(xs) / len(xs) if len(xs) > 20 else None


def shows_table(view):
    """The cyan heading "Die Besten" of the high-score screens."""
    return view.count(lambda c: 100 <= c[0] <= 150 and c[1] > 220 and c[2] > 220, 100, 8, 220, 28) > 150


SOUND_RECORDER = """
window.klScheduled = [];
window.klAudioContexts = [];
var Context = window.AudioContext;
window.AudioContext = function(options) {
  var context = new Context(options);
  window.klAudioContexts.push(context);
  return context;
};
var start = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function(when) {
  window.klScheduled.push([when, this.buffer.length, this.buffer.sampleRate]);
  return start.apply(this, arguments);
};
"""


def sound_back_to_back(scheduled):
    """Each stretch of sound is chunks that start exactly where the one
    before ends, on the output's own clock (so tone lengths hold)."""
    if not scheduled:
        return False, "(nothing scheduled)"
    longest, run, gaps = 1, 1, 0
    for before, after in zip(scheduled, scheduled[1:]):
        end = before[0] + before[1] / before[2]
        if abs(after[0] - end) < 1e-9:
            run += 1
        else:
            if after[0] < end:
                gaps += 1  # an overlap: never right
            run = 1
        longest = max(longest, run)
    return longest >= 10 and gaps == 0, "(%d chunks, longest stretch %d, overlaps %d)" % (len(scheduled), longest, gaps)


def wait_until(what, test, player, timeout):
    """The first picture that passes test."""
    def passing():
        view = player.picture()
        return view if test(view) else None
    return web_support.wait("until " + what, passing, timeout, 0.2)


def native_table_shot(korvalinx, title_picture, table):
    """The table screen ("Bestenliste zeigen") of the native program for the same korvalin.bst."""
    folder = tempfile.mkdtemp(prefix="kl-web-table-")
    try:
        shutil.copy(title_picture, folder)
        with open(os.path.join(folder, "korvalin.bst"), "wb") as f:
            f.write(table)
        with open(os.path.join(folder, "script.txt"), "w") as f:
            f.write("at 1 key Down\nat 1.2 key Down\nat 1.4 key Enter\nat 2.5 shot table.png\n")
        subprocess.run([korvalinx, "--headless", "script.txt"], cwd=folder, check=True, timeout=60)
        with open(os.path.join(folder, "table.png"), "rb") as f:
            return web_support.read_png(f.read())
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def name_cells_match(view, native):
    """Place 1's name (row 9, columns 13 to 22) reads the same as natively:
    what the glyphs light is lit, and little else (a star passing by)."""
    missing = extra = 0
    for y in range(72, 80):
        for x in range(104, 184):
            here, there = lit(view.rgb(x, y)), lit(native.rgb(x, y))
            missing += there and not here
            extra += here and not there
    return missing <= 6 and extra <= 6, (missing, extra)


def main():
    web_build, korvalinx, _classic, title_picture, _cases = sys.argv[1:6]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    server = web_support.Server(web_build)
    browser = web_support.Browser(1280, 1000)
    player = web_support.Player(browser)
    check = web_support.Checks()

    try:
        # Records every stretch of samples the page schedules on the audio
        # output's clock.
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=SOUND_RECORDER)
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        # Where the browser lets the page sound at once (headless Chromium
        # may), the page says nothing about it.
        # (The page opens its audio output only at the first key press.)
        state, hint = browser.run("return [klAudioContexts.length ? klAudioContexts[0].state : 'not opened',"
                                  " !document.getElementById('sound').hidden]")
        check("before a key is pressed the page says that sound comes after one, while it does",
              hint == (state != "running"), "(%s, hint shown: %s)" % (state, hint))
        menu = wait_until("the menu shows", lambda v: highlighted_entry(v) == 0, player, 10)
        check("the menu opens with its first entry highlighted", highlighted_entry(menu) == 0)
        player.press("Down")
        view = wait_until("Down moves the highlight", lambda v: highlighted_entry(v) == 1, player, 5)
        player.press("Down")
        view = wait_until("Down moves it again", lambda v: highlighted_entry(v) == 2, player, 5)
        player.press("Up")
        player.press("Up")
        view = wait_until("Up twice brings it back", lambda v: highlighted_entry(v) == 0, player, 5)
        check("Down and Up move the highlight", highlighted_entry(view) == 0)
        check("after a key the sound is on and the page says nothing more about it",
              browser.run("return document.getElementById('sound').hidden"))

        # A run to steer. Esc waits in the keyboard buffer for the run's
        # first frame, and the quit prompt holds the first square at the
        # top; with a mouse the game steers with it, T switches to the keys.
        player.press("Enter")
        time.sleep(0.2)
        player.press("Esc")
        start = ball_x(wait_until("the run shows the ball", lambda v: ball_x(v) is not None, player, 5))
        player.type("nt")
        # Away from the square falling in the middle, and back a little.
        player.shift("lshift", True)
        time.sleep(0.2)
        player.shift("lshift", False)
        left = ball_x(player.picture())
        player.shift("rshift", True)
        time.sleep(0.1)
        player.shift("rshift", False)
        right = ball_x(player.picture())
        check("left SHIFT moves the ball left", start is not None and left is not None and left < start - 4,
              "(%s -> %s)" % (start, left))
        check("right SHIFT moves it right", left is not None and right is not None and right > left + 4,
              "(%s -> %s)" % (left, right))
        player.press("Esc")
        time.sleep(0.3)
        player.type("j")
        wait_until("the menu is back", lambda v: highlighted_entry(v) == 0, player, 10)

        # A run long enough for the table: the quit prompt holds the run
        # while its time counts. Then the first square hits the ball.
        player.press("Enter")
        time.sleep(0.2)
        player.press("Esc")
        time.sleep(16)
        player.type("n")
        # The run ends at the hits of the falling squares; the ball is gone
        # once the fade after it is over, a key ends the wait there, and
        # name entry shows the table.
        wait_until("the run is over", lambda v: ball_x(v) is None, player, 60)
        try:
            wait_until("name entry shows", shows_table, player, 4)
        except AssertionError:
            player.press("Space")
            time.sleep(0.5)
        check("the run ends in name entry", shows_table(player.picture()))
        player.type(NAME)
        time.sleep(0.3)
        player.press("Enter")
        time.sleep(1)
        ok, detail = sound_back_to_back(browser.run("return window.klScheduled"))
        check("the tones of the run's end play as samples scheduled back to back", ok, detail)
        check("the page reports no trouble", not browser.run("return klPage.messages"),
              str(browser.run("return klPage.messages")))

        browser.driver.refresh()
        browser.wait_for("klPage.state === 'running'", 30, "the first picture after the reload")
        table = browser.read_file("korvalin.bst") if "korvalin.bst" in browser.run("return klPage.files()") else b""
        check("the table is stored across the reload", table.startswith(b'"J\x81rgen'), repr(table[:24]))
        wait_until("the menu shows after the reload", lambda v: highlighted_entry(v) == 0, player, 10)
        player.press("Down")
        player.press("Down")
        wait_until("the highlight reaches the table entry", lambda v: highlighted_entry(v) == 2, player, 5)
        player.press("Enter")
        view = wait_until("the table shows", shows_table, player, 5)
        time.sleep(0.3)
        same, counts = name_cells_match(player.picture(), native_table_shot(korvalinx, title_picture, table))
        check("the table shows the name at place 1 as the desktop program does", same,
              "(pixels missing, extra: %s)" % (counts,))
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        server.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

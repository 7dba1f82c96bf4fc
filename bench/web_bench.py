#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The figures of the browser build, in Debian's headless Chromium (software
rendering, as on a machine without a GPU):

- what the page of one game loads, compressed (its worker and manifest too),
  and what a first visit transfers in all, the worker's copy of both games
  for offline play included;
- the time from opening the page on localhost to the first frame of the
  menu, online and offline;
- the menu with its sound started (a key pressed, as a player does), in
  rounds that alternate with a bare page showing the menu's stars in a
  canvas of the same size at the same beat, with an audio output of its own
  running (web_canvas_floor.html): the CPU of the page's process (and its
  main thread), of Chromium's GPU process and of its audio process, the
  median and spread of the rounds, and the star steps' periods from the
  frame log, read once each round's program has ended;
- the menu's star steps once more while a busy loop runs on every core
  (--busy-cores N for fewer, 0 to leave it out): the page then waits for a
  CPU as a player's would beside a build or a game;
- the speed of a headless script in the page.

    bench/web_bench.py [--busy-cores N] [--rounds N] [--phone WxH] WEB_BUILD

--phone measures the menu and the floor page in the phone emulation (CSS
pixels of the screen, three device pixels to each, touch), and leaves out
the transfer and the first frames. Prints one "name value" line per figure,
as the other benchmarks do; a part that cannot be measured ends the
program with status 1 and one line on standard error that says why."""

import gzip
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import web_support  # noqa: E402

ROUND_SECONDS = 8
# The CPU is measured once the page has settled: for the first seconds the
# browser still compiles the program's code in the background (the
# optimising tier of WebAssembly) and paints the page around the picture.
SETTLE_SECONDS = 3
FRAME_LOG = "/tmp/frames.log"


class Failure(Exception):
    """A part that could not be measured, and why."""


# The files a page loads, as the page itself lists them, with its manifest
# and service worker, which the browser loads for it.
LOADED_FILES = """
var done = arguments[arguments.length - 1];
var urls = [location.href].concat(performance.getEntriesByType('resource').map(function(e) { return e.name; }));
var manifest = document.querySelector('link[rel=manifest]');
if (manifest) urls.push(manifest.href);
if (!navigator.serviceWorker) return done(urls);
navigator.serviceWorker.getRegistration().then(function(r) {
  var worker = r && (r.active || r.waiting || r.installing);
  if (worker) urls.push(worker.scriptURL);
  done(urls);
}, function() { done(urls); });
"""


def compressed_size(web_build, names):
    """The files of the build, each gzip-compressed as a web server sends it."""
    total = 0
    for name in sorted(names):
        path = os.path.join(web_build, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                total += len(gzip.compress(f.read(), 9))
    return total


def file_name(server, url):
    return url[len(server.url):].split("?", 1)[0].split("#", 1)[0] or "index.html"


def transfer_bytes(browser, server, web_build, program):
    """Every file the page of one game loads."""
    browser.open(server.url + program + ".html")
    browser.wait_for("window.klPage && klPage.state === 'running'", 30, "the first picture")
    names = {file_name(server, url) for url in browser.driver.execute_async_script(LOADED_FILES)
             if url.startswith(server.url)}
    return compressed_size(web_build, names), sorted(names)


# Whether the page has a service worker at work (given 10 s to install).
HAS_WORKER = """
var done = arguments[arguments.length - 1];
if (!navigator.serviceWorker) return done(false);
navigator.serviceWorker.getRegistration().then(function(r) {
  if (!r) return done(false);
  setTimeout(function() { done(false); }, 10000);
  navigator.serviceWorker.ready.then(function() { done(true); });
}, function() { done(false); });
"""

# Once the worker is active, it has kept everything it keeps.
WORKER_READY = """
var done = arguments[arguments.length - 1];
setTimeout(function() { done(false); }, 60000);
(function ask() {
  if (!navigator.serviceWorker) return done(false);
  navigator.serviceWorker.getRegistration().then(function(r) {
    if (r) navigator.serviceWorker.ready.then(function() { done(true); });
    else setTimeout(ask, 100);
  });
})();
"""


def first_visit_bytes(server, web_build, program):
    """A first visit in a fresh profile: everything the server was asked for
    until the worker had kept its copy of the site."""
    server.requested.clear()
    browser = web_support.Browser(1280, 1000)
    try:
        browser.open(server.url + program + ".html")
        browser.wait_for("window.klPage && klPage.state === 'running'", 30, "the first picture")
        if not browser.driver.execute_async_script(WORKER_READY):
            raise Failure("the page's service worker did not become active within 60 s")
    finally:
        browser.close()
    names = {path.split("?", 1)[0].lstrip("/") or "index.html" for path in server.requested}
    return compressed_size(web_build, names), sorted(names)


def first_frames(browser, server):
    """The times from opening the menu's page to its first frame, in ms."""
    firsts = []
    for _ in range(5):
        browser.open(server.url + "korvalinx.html")
        firsts.append(browser.wait_for("window.klPage && klPage.firstFrameMs", 30, "the first frame"))
        browser.open("about:blank")
    return firsts


def print_first_frames(prefix, firsts):
    print("%sfirst_frame_median_ms %.1f" % (prefix, statistics.median(firsts)))
    print("%sfirst_frame_worst_ms %.1f" % (prefix, max(firsts)))


def cpu_seconds(pid, tid=None):
    path = "/proc/%d/stat" % pid if tid is None else "/proc/%d/task/%d/stat" % (pid, tid)
    try:
        with open(path) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_cpu(browser, seconds):
    """The CPU of the busiest renderer (the page's process) and of its main
    thread, of Chromium's GPU process and of its audio process, in % of a
    core over seconds."""
    renderers = chromium_processes(browser, "--type=renderer")
    gpu = chromium_processes(browser, "--type=gpu-process")
    audio = chromium_processes(browser, "--utility-sub-type=audio.mojom.AudioService")
    before = {pid: cpu_seconds(pid) for pid in renderers + gpu + audio}
    # A process's main thread has the process's id.
    main_before = {pid: cpu_seconds(pid, pid) for pid in renderers}
    start = time.monotonic()
    time.sleep(seconds)
    spent = {pid: cpu_seconds(pid) - before[pid] for pid in before}
    elapsed = time.monotonic() - start
    # The page's process is the renderer that worked; the others idle.
    page_pid = max(renderers, key=lambda pid: spent[pid])
    main = cpu_seconds(page_pid, page_pid) - main_before[page_pid]
    share = lambda pids: 100 * sum(spent[pid] for pid in pids) / elapsed  # noqa: E731
    figures = {"page": share([page_pid]), "main": 100 * main / elapsed, "gpu": share(gpu), "audio": share(audio)}
    figures["all"] = figures["page"] + figures["gpu"] + figures["audio"]
    return figures


def start_sound(browser, player, state_js, what):
    """A key, as a player's first, and the page's audio output running."""
    player.press("Down")
    try:
        browser.wait_for(state_js + " === 'running'", 10, what)
    except AssertionError:
        raise Failure("%s: the audio output is %s after a key" % (what, browser.run("return " + state_js)))


def menu_round(browser, server, player, seconds=ROUND_SECONDS):
    """The menu with its frame log and its sound: the CPU figures once it
    has settled, and the step periods (in ms; from the program's second
    second on) from the log, read after the program has ended (Esc)."""
    browser.open(server.url + "korvalinx.html?frame-log")
    browser.wait_for("klPage.state === 'running'", 30, "the menu")
    start_sound(browser, player, "(KL.audio && KL.audio.state)", "the menu's sound")
    time.sleep(SETTLE_SECONDS)
    cpu = measure_cpu(browser, seconds)
    canvas = browser.run("var c = document.getElementById('screen'), r = c.getBoundingClientRect();"
                         "return [c.width, c.height, Math.round(r.width), Math.round(r.height)];")
    player.press("Esc")
    try:
        browser.wait_for("klPage.state === 'ended'", 30, "the menu's end")
    except AssertionError:
        raise Failure("the menu did not end at Esc (state %s)" % browser.run("return klPage.state"))
    try:
        ends = [int(x) for x in browser.read_file(FRAME_LOG).split()]
    except Exception as error:  # the page's file system says why
        raise Failure("the menu's frame log %s cannot be read after its end: %s" % (FRAME_LOG, error))
    periods = [(b - a) / 1000 for a, b in zip(ends, ends[1:]) if b > 1000000]
    if not periods:
        raise Failure("the menu's frame log holds no steps after its first second")
    return cpu, periods, canvas


def floor_round(browser, server, player, canvas, seconds=ROUND_SECONDS):
    """The floor page in a canvas of the menu's size, its sound started."""
    browser.open(server.url + "cases/web_canvas_floor.html?width=%d&height=%d&cssWidth=%d&cssHeight=%d" %
                 tuple(canvas))
    browser.wait_for("window.klPage && klPage.state === 'running'", 30, "the floor page")
    start_sound(browser, player, "klPage.sound", "the floor page's sound")
    time.sleep(SETTLE_SECONDS)
    return measure_cpu(browser, seconds)


def print_spread(name, values, unit_format="%.1f"):
    """The median of the rounds, and their least and greatest."""
    print(("%s " + unit_format) % (name, statistics.median(values)))
    print(("%s_min " + unit_format) % (name, min(values)))
    print(("%s_max " + unit_format) % (name, max(values)))


def print_periods(prefix, periods):
    periods = sorted(periods)
    print("%speriod_median_ms %.3f" % (prefix, statistics.median(periods)))
    print("%speriod_p99_ms %.3f" % (prefix, periods[min(len(periods) - 1, int(len(periods) * 0.99))]))
    print("%speriod_max_ms %.3f" % (prefix, periods[-1]))


def busy_loops(count):
    """count processes that each keep a core busy until killed."""
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def chromium_processes(browser, marker):
    """The processes of this browser (started by its chromedriver) whose
    command line has marker ("--type=renderer")."""
    found = []
    for pid in descendants(browser.driver.service.process.pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ")
        except OSError:
            continue
        if marker.encode() in command:
            found.append(pid)
    return found


def measure(arguments):
    busy_cores = os.cpu_count() or 1
    rounds = 5
    phone = None
    while arguments[:1] and arguments[0].startswith("--"):
        option, value = arguments[0], arguments[1]
        arguments = arguments[2:]
        if option == "--busy-cores":
            busy_cores = int(value)
        elif option == "--rounds":
            rounds = int(value)
        elif option == "--phone":
            phone = tuple(int(v) for v in value.split("x"))
        else:
            raise Failure("unknown option " + option)
    web_build = os.path.abspath(arguments[0] if arguments else "build-web")
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        raise Failure("no web build in %s (make web-build)" % web_build)
    stale = web_support.stale_web_build(web_build)
    if stale:
        raise Failure("the web build in %s is older than its sources (%s): run make web-build" % (web_build, stale))
    cases = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web-cases")
    os.makedirs(cases, exist_ok=True)
    steps = 300000
    with open(os.path.join(cases, "menu.txt"), "w") as f:
        f.write("at %d shot end.png\n" % (steps // 100))
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_canvas_floor.html"), cases)
    server = web_support.Server(web_build, cases)
    try:
        if not phone:
            total, names = first_visit_bytes(server, web_build, "korvalinx")
            print("first_visit_gzip_bytes %d" % total)
            print("first_visit_files %d" % len(names))
        browser = web_support.Browser(1280, 1000, mobile=phone)
        player = web_support.Player(browser)
        try:
            if not phone:
                measure_loading(browser, server, web_build)
            measure_menu(browser, server, player, rounds, busy_cores)
            if not phone:
                browser.open(server.url + "korvalinx.html?script=/cases/menu.txt")
                browser.wait_for("klPage.state === 'ended'", 300, "the end of the script")
                ms = browser.run("return klPage.endedMs - klPage.startedMs")
                print("headless_steps_per_s %.0f" % (steps / (ms / 1000)))
        finally:
            browser.close()
    finally:
        server.close()


def measure_loading(browser, server, web_build):
    for program in ("korvalinx", "korvalinx-classic"):
        total, names = transfer_bytes(browser, server, web_build, program)
        print("transfer_gzip_bytes_%s %d" % (program.replace("-", "_"), total))
        print("transfer_files_%s %s" % (program.replace("-", "_"), ",".join(names)))
    sys.stdout.flush()

    # Online: every file from the server, past any service worker.
    browser.cdp("Network.enable")
    browser.cdp("Network.setCacheDisabled", cacheDisabled=True)
    browser.cdp("Network.setBypassServiceWorker", bypass=True)
    print_first_frames("", first_frames(browser, server))
    browser.cdp("Network.setBypassServiceWorker", bypass=False)
    browser.cdp("Network.setCacheDisabled", cacheDisabled=False)
    # Offline: from the service worker's cache, where the page has one.
    browser.open(server.url + "korvalinx.html")
    browser.wait_for("window.klPage && klPage.state === 'running'", 30, "the first picture")
    if browser.driver.execute_async_script(HAS_WORKER):
        browser.cdp("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                    uploadThroughput=-1)
        print_first_frames("offline_", first_frames(browser, server))
        browser.cdp("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                    uploadThroughput=-1)
    sys.stdout.flush()


def measure_menu(browser, server, player, rounds, busy_cores):
    """The menu and the floor page in turn, rounds times."""
    print("machine_load_1min %.1f" % os.getloadavg()[0])
    menus, floors, periods, canvas = [], [], [], None
    for _ in range(rounds):
        cpu, round_periods, canvas = menu_round(browser, server, player)
        menus.append(cpu)
        periods += round_periods
        floors.append(floor_round(browser, server, player, canvas))
    print("rounds %d" % rounds)
    print("canvas_pixels %dx%d" % (canvas[0], canvas[1]))
    print("canvas_css_pixels %dx%d" % (canvas[2], canvas[3]))
    for key, name in (("all", ""), ("page", "_page_process"), ("main", "_page_main_thread"), ("gpu", "_gpu_process"),
                      ("audio", "_audio_process")):
        print_spread("menu_cpu%s_pct" % name, [m[key] for m in menus])
        print_spread("canvas_floor_cpu%s_pct" % name, [f[key] for f in floors])
    # Renderer, GPU and audio process together, the menu's over the floor's
    # of the same round.
    print_spread("menu_over_floor_cpu", [m["all"] / max(f["all"], 0.1) for m, f in zip(menus, floors)], "%.2f")
    print_periods("", periods)
    sys.stdout.flush()

    if busy_cores > 0:
        busy = busy_loops(busy_cores)
        try:
            _, busy_periods, _ = menu_round(browser, server, player)
        finally:
            for process in busy:
                process.kill()
                process.wait()
        print("busy_cores %d" % busy_cores)
        print_periods("busy_", busy_periods)
        sys.stdout.flush()


def main():
    try:
        measure(sys.argv[1:])
    except (Failure, AssertionError) as failure:
        sys.stdout.flush()
        print("web_bench.py: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

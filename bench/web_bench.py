#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The figures of the browser build, in Debian's headless Chromium (software
rendering, as on a machine without a GPU): what the page of one game loads,
compressed (its worker and manifest too, where it has them); the time from
opening the page on localhost to the first frame of the menu; the star
steps of the menu in real time and the CPU that the page's process (and its
main thread) and Chromium's GPU process take, beside the same for a bare
page that shows the menu's stars in a canvas of the same size at the same
beat (web_canvas_floor.html); and the speed of a headless script in the
page. The menu's star steps are timed once more while a busy loop runs on
every core of the machine (--busy-cores N for fewer, 0 to leave it out):
the page then waits for a CPU as a player's would beside a build or a game.

    bench/web_bench.py [--busy-cores N] WEB_BUILD

Prints one "name value" line per figure, as the other benchmarks do."""

import gzip
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import web_support  # noqa: E402

STEPS_SECONDS = 10
# The CPU is measured once the page has settled: for the first seconds the
# browser still compiles the program's code in the background (the
# optimising tier of WebAssembly) and paints the page around the picture.
SETTLE_SECONDS = 3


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


def transfer_bytes(browser, server, web_build, program):
    """Every file the page of one game loads, each gzip-compressed as a web
    server sends it."""
    browser.open(server.url + program + ".html")
    browser.wait_for("window.klPage && klPage.state === 'running'", 30, "the first picture")
    names = set()
    for url in browser.driver.execute_async_script(LOADED_FILES):
        if url.startswith(server.url):
            names.add(url[len(server.url):].split("?", 1)[0].split("#", 1)[0] or "index.html")
    total = 0
    for name in sorted(names):
        path = os.path.join(web_build, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                total += len(gzip.compress(f.read(), 9))
    return total, sorted(names)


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
    thread, and of Chromium's GPU process, in % of a core over seconds."""
    renderers = chromium_processes(browser, "renderer")
    gpu = chromium_processes(browser, "gpu-process")
    before = {pid: cpu_seconds(pid) for pid in renderers + gpu}
    # A process's main thread has the process's id.
    main_before = {pid: cpu_seconds(pid, pid) for pid in renderers}
    start = time.monotonic()
    time.sleep(seconds)
    spent = {pid: cpu_seconds(pid) - before[pid] for pid in before}
    elapsed = time.monotonic() - start
    # The page's process is the renderer that worked; the others idle.
    page_pid = max(renderers, key=lambda pid: spent[pid])
    main = cpu_seconds(page_pid, page_pid) - main_before[page_pid]
    return (100 * spent[page_pid] / elapsed, 100 * main / elapsed,
            100 * sum(spent[pid] for pid in gpu) / elapsed)


def menu_steps(browser, server):
    """Opens the menu with a frame log, lets it settle, and gives the step
    periods (in ms, sorted; from the program's second second on) and the CPU
    figures of measure_cpu over STEPS_SECONDS."""
    browser.open(server.url + "korvalinx.html?frame-log")
    browser.wait_for("klPage.state === 'running'", 30, "the menu")
    time.sleep(SETTLE_SECONDS)
    cpu = measure_cpu(browser, STEPS_SECONDS)
    ends = [int(x) for x in browser.read_file("/tmp/frames.log").split()]
    periods = sorted((b - a) / 1000 for a, b in zip(ends, ends[1:]) if b > 1000000)
    return periods, cpu


def print_periods(prefix, periods):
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


def chromium_processes(browser, kind):
    """The processes of one kind of this browser (started by its chromedriver)."""
    found = []
    for pid in descendants(browser.driver.service.process.pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ")
        except OSError:
            continue
        if b"--type=" + kind.encode() in command:
            found.append(pid)
    return found


def main():
    arguments = sys.argv[1:]
    busy_cores = os.cpu_count() or 1
    if arguments[:1] == ["--busy-cores"]:
        busy_cores = int(arguments[1])
        arguments = arguments[2:]
    web_build = os.path.abspath(arguments[0] if arguments else "build-web")
    cases = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web-cases")
    os.makedirs(cases, exist_ok=True)
    steps = 300000
    with open(os.path.join(cases, "menu.txt"), "w") as f:
        f.write("at %d shot end.png\n" % (steps // 100))
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_canvas_floor.html"), cases)
    server = web_support.Server(web_build, cases)
    browser = web_support.Browser(1280, 1000)
    try:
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

        print("machine_load_1min %.1f" % os.getloadavg()[0])
        periods, (page, main, gpu) = menu_steps(browser, server)
        canvas = browser.run("var c = document.getElementById('screen'), r = c.getBoundingClientRect();"
                             "return [c.width, c.height, Math.round(r.width), Math.round(r.height)];")
        print("menu_cpu_page_process_pct %.1f" % page)
        print("menu_cpu_page_main_thread_pct %.1f" % main)
        print("menu_cpu_gpu_process_pct %.1f" % gpu)
        print_periods("", periods)
        sys.stdout.flush()
        menu_cost = page + gpu

        # The menu's stars in a canvas of the same size, shown by a page
        # that does nothing else.
        browser.open(server.url + "cases/web_canvas_floor.html?width=%d&height=%d&cssWidth=%d&cssHeight=%d" %
                     tuple(canvas))
        browser.wait_for("window.klPage && klPage.state === 'running'", 30, "the bare canvas")
        time.sleep(SETTLE_SECONDS)
        page, main, gpu = measure_cpu(browser, STEPS_SECONDS)
        print("canvas_pixels %dx%d" % (canvas[0], canvas[1]))
        print("canvas_css_pixels %dx%d" % (canvas[2], canvas[3]))
        print("canvas_floor_cpu_page_process_pct %.1f" % page)
        print("canvas_floor_cpu_page_main_thread_pct %.1f" % main)
        print("canvas_floor_cpu_gpu_process_pct %.1f" % gpu)
        # Renderer and GPU process together, the menu's over the floor's.
        print("menu_over_floor_cpu %.2f" % (menu_cost / max(page + gpu, 0.1)))
        sys.stdout.flush()

        if busy_cores > 0:
            busy = busy_loops(busy_cores)
            try:
                periods, _ = menu_steps(browser, server)
            finally:
                for process in busy:
                    process.kill()
                    process.wait()
            print("busy_cores %d" % busy_cores)
            print_periods("busy_", periods)
            sys.stdout.flush()

        browser.open(server.url + "korvalinx.html?script=/cases/menu.txt")
        browser.wait_for("klPage.state === 'ended'", 300, "the end of the script")
        ms = browser.run("return klPage.endedMs - klPage.startedMs")
        print("headless_steps_per_s %.0f" % (steps / (ms / 1000)))
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()

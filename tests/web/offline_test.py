# SPDX-License-Identifier: GPL-3.0-or-later
"""Installed and offline: after one visit both games start and play with the
server gone (the service worker serves every file from its cache), and a
changed build, stamped with a new version as the build stamps it, is what
the next visit with the server back plays, while the games' files in
IndexedDB stay as they were. The page's manifest names the icons an
installed app needs, and Chromium finds the site installable.

    offline_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import realtime_play_test as play  # noqa: E402
import touch_play_test as touch  # noqa: E402
import web_support  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

KEPT = """
var done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then(function() { return caches.keys(); }).then(function(names) {
  var mine = names.filter(function(n) { return n.indexOf('korvalinx-') === 0; });
  if (mine.length !== 1) return done(null);
  return caches.open(mine[0]).then(function(cache) { return cache.keys(); }).then(function(requests) {
    done([mine[0], requests.length, !!navigator.serviceWorker.controller]);
  });
}, function(error) { done(String(error)); });
"""

# A file of the player's own in the games' folder, as a saved table is kept.
KEEP_A_FILE = """
var done = arguments[arguments.length - 1];
var request = indexedDB.open('korvalinx', 1);
request.onsuccess = function() {
  var t = request.result.transaction('files', 'readwrite');
  t.objectStore('files').put(new Uint8Array([75, 76]), 'kept.txt');
  t.oncomplete = function() { request.result.close(); done(true); };
};
"""


def worker_files(web_dir):
    with open(os.path.join(web_dir, "service_worker.js")) as f:
        listed = re.search(r"var FILES = \[(.*)\];", f.read()).group(1)
    return [name.strip().strip("'") for name in listed.split(",") if name.strip().strip("'") != "./"]


def restamp(web_dir):
    """A new build: page.js changed, and the worker stamped again by the build's own step."""
    with open(os.path.join(web_dir, "page.js"), "a") as f:
        f.write("\nwindow.klBuildMark = 'the second build';\n")
    subprocess.run(["cmake", "-DDIR=" + web_dir, "-DTEMPLATE=" + os.path.join(SOURCE, "host/web/page/service_worker.js"),
                    "-DFILES=" + ",".join(worker_files(web_dir)), "-P",
                    os.path.join(SOURCE, "host/web/stamp_worker.cmake")], check=True)


def plays_korvalinx(browser, player):
    play.wait_until("the menu", lambda v: play.highlighted_entry(v) == 0, player, 10)
    player.press("Enter")
    return play.wait_until("a run", lambda v: play.ball_x(v) is not None, player, 10) is not None


def plays_classic(browser, player):
    time.sleep(0.5)
    player.press("Enter")
    return play.wait_until("a run", lambda v: touch.circle_x(v) is not None, player, 10) is not None


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    if not shutil.which("cmake"):
        web_support.skip("cmake is not installed")
    web_dir = tempfile.mkdtemp(prefix="kl-web-offline-")
    shutil.rmtree(web_dir)
    shutil.copytree(web_build, web_dir, ignore=shutil.ignore_patterns("CMake*", "*.cmake", "Makefile", "host",
                                                                      "cards", "generated", "icons", "shipped"))
    server = web_support.Server(web_dir)
    port = server.port
    browser = web_support.Browser()
    player = web_support.Player(browser)
    check = web_support.Checks()
    try:
        with open(os.path.join(web_dir, "manifest.webmanifest")) as f:
            manifest = json.load(f)
        sizes = {(icon["sizes"], icon.get("purpose", "any")) for icon in manifest["icons"]}
        check("the manifest names the app, its display and icons of 192 and 512 with a maskable one",
              manifest["name"] and manifest["display"] in ("fullscreen", "standalone") and
              {("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")} <= sizes and
              all(os.path.exists(os.path.join(web_dir, icon["src"])) for icon in manifest["icons"]), str(sizes))

        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        kept = web_support.wait("for the worker to keep the files",
                                lambda: (lambda k: k if isinstance(k, list) and k[2] else None)(
                                    browser.driver.execute_async_script(KEPT)), 30)
        check("one visit keeps every file of both games", kept[1] == len(worker_files(web_dir)) + 1, str(kept))
        browser.driver.execute_async_script(KEEP_A_FILE)
        errors = browser.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
        check("Chromium finds the site installable", not errors, str(errors))

        server.close()
        for game, plays in (("korvalinx", plays_korvalinx), ("korvalinx-classic", plays_classic)):
            browser.open("http://127.0.0.1:%d/%s.html" % (port, game))
            browser.wait_for("klPage.state !== 'loading'", 30, game + " without the server")
            first = browser.run("return klPage.firstFrameMs")
            check(game + " starts and plays without the server", browser.run("return klPage.state") == "running"
                  and plays(browser, player), "(first picture %.0f ms after the page's start)" % first)
        browser.open("http://127.0.0.1:%d/" % port)
        check("the chooser opens without the server", "Play" in browser.run("return document.body.innerText"))

        restamp(web_dir)
        server = web_support.Server(web_dir, port=port)
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("window.klBuildMark && klPage.state === 'running'", 30, "the new build")
        check("with the server back, the next visit plays the new build",
              browser.run("return window.klBuildMark") == "the second build")
        kept_now = browser.driver.execute_async_script(KEPT)
        check("the new build's cache replaced the old one", kept_now and kept_now[0] != kept[0], str(kept_now))
        check("the games' files in IndexedDB stay", "kept.txt" in browser.run("return klPage.files()"))
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        server.close()
        shutil.rmtree(web_dir, ignore_errors=True)
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

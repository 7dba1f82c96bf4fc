# SPDX-License-Identifier: GPL-3.0-or-later
"""The world table from end to end, as `make serve` runs it: the web edition
and korvalinx-server on one site (tools/serve-world.sh, its table in the
per-user folder, here a scratch one). A run of korvalinx-classic played in
the page and sent shows on the world page with its verified time, and its
Watch link plays it in the page to its last picture: the one --headless
draws for the recording the server keeps, and the one the page showed when
the run was sent.

    world_table_watch_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402
import world_table_send_test as send  # noqa: E402

SERVE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools",
                     "serve-world.sh")


def served(web_build):
    """tools/serve-world.sh on a free port: the process, its address, the
    per-user folder it keeps the table in."""
    executable = os.environ.get("KL_SERVER")
    if not executable or not os.access(executable, os.X_OK):
        web_support.skip("this build has no korvalinx-server")
    home = tempfile.mkdtemp(prefix="kl-serve-")
    process = subprocess.Popen(["sh", SERVE, os.path.dirname(os.path.dirname(executable)), web_build, "0", "127.0.0.1"],
                               env=dict(os.environ, XDG_DATA_HOME=home), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    for _ in range(5):
        found = re.search(r"127\.0\.0\.1:(\d+)/", process.stdout.readline())
        if found:
            return process, "http://127.0.0.1:%s/" % found.group(1), home
    process.kill()
    raise AssertionError("the server says no address")


def main():
    web_build, _korvalinx, classic = sys.argv[1:4]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    process, url, home = served(web_build)
    check = web_support.Checks()
    browser = web_support.Browser(1024, 800)
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=web_support.TONE_COUNTER)
        table = send.run_with_offer(browser, url, "Welt")
        seconds = send.list_seconds(table)
        browser.click("#offer .send")
        told = send.sent(browser, 1, "the answer of the world table")
        check("the run played in the page is sent and taken", told["status"] == 201 and told["place"] == 1, str(told))
        name = browser.run("return FS.readdir('/recording').filter(function(n) { return /\\.png$/.test(n); })[0]")
        sent_picture = browser.read_file("/recording/" + name)
        check("the table is kept in the per-user folder", os.path.exists(os.path.join(home, "korvalinx", "world.db")))

        browser.open(url + "world?game=korvalinx-classic")
        page = browser.run("return document.documentElement.outerHTML")
        time = "%d:%02d" % (seconds // 60, seconds % 60)
        row = browser.run("var r = Array.prototype.filter.call(document.querySelectorAll('tr'), function(r) {"
                          " return r.textContent.indexOf('Welt') >= 0; })[0];"
                          " return r ? [r.textContent, r.querySelector('a').getAttribute('href')] : null")
        check("the world page shows the run with its verified time and a Watch link",
              row is not None and time in row[0] and
              row[1] == "/korvalinx-classic.html?replay=%2Fapi%2Fv1%2Fruns%2F1%2Frecording",
              str(row) if row else html.unescape(page)[:300])

        with urllib.request.urlopen(url + "api/v1/runs/1/recording") as answer:
            recording = answer.read()
        status, said, files = web_support.replay_natively(classic, recording)
        shot = [n for n in files if n.endswith(".png")]
        check("the recording the server keeps plays natively in an empty folder to the picture the page sent it with",
              status == 0 and said == "" and len(shot) == 1 and web_support.same_picture(files[shot[0]], sent_picture),
              "(status %d: %s; %s)" % (status, said, sorted(files)))

        browser.click("tr a")
        browser.wait_for("window.klPage && klPage.mode === 'replay'", 20, "the Watch link to open the replay")
        browser.wait_for("klPage.replay && klPage.replay.ended", 60, "the end of the replay")
        check("the Watch link plays the run in the page to its last picture",
              web_support.same_picture(browser.read_file("/tmp/replay-last.png"), sent_picture))
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        process.terminate()
        process.wait()
        shutil.rmtree(home, ignore_errors=True)
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

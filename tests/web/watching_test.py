# SPDX-License-Identifier: GPL-3.0-or-later
"""Watching a recording in the page, at play speed, on a folder in memory.
The recording is one of the format the window writes (made here: the same
lines, carried files and end digest), of korvalinx-classic: the intro, a
run, a name put into the list, the intro again. With ?replay=URL the page
plays it: the bar shows how far it is of how long it lasts, Space pauses
and goes on, Tab or Right held plays four times as fast, and at its end the
page shows the recording's own last picture (the one --headless writes for
its final shot) until Esc ends it; the player's own tables are never opened.
On a phone the bar's buttons do the same. A recording dropped on a game's
page, or picked from the bar's menu, is watched the same way. A recording of
another version, one damaged or cut short is told and played; one that is
no recording, an address that is not the web's and one that is missing are
told and nothing plays.

    watching_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

# The intro for two seconds, a run with the mouse near the middle until a
# circle hits the ball, "Anna" into the list, the intro again; then the
# window was closed.
EVENTS = """at 2 key Enter
at 2.5 mouse 300
at 3.5 mouse 320
at 8 key A
at 8 key n
at 8 key n
at 8 key a
at 8 key Enter
at 9 key x
at 9.5 shot last.png
at 9.5 close
"""
LENGTH_MS = 9500


def replay_state(browser):
    return browser.run("return klPage.replay")


def reports_later(browser, count):
    """The replay's state once the page has been told of it count times more."""
    seen = browser.run("return klPage.replayReports")
    browser.wait_for("klPage.replayReports >= %d" % (seen + count), 10, "the replay's state told again")
    return replay_state(browser)


def ends_on_last_picture(browser, check, what, last_png):
    browser.wait_for("klPage.replay && klPage.replay.ended", 60, what + ": the end of the replay")
    shown = browser.read_file("/tmp/replay-last.png")
    check(what + ": the replay ends on the recording's own last picture",
          web_support.same_picture(shown, last_png))
    return shown


def watched_with_keys(server, check, last_png, fixture_url):
    browser = web_support.Browser(1024, 800)
    player = web_support.Player(browser)
    try:
        browser.open(server.url + "korvalinx-classic.html?replay=" + fixture_url)
        browser.wait_for("klPage.replay && klPage.replay.atMs > 300", 30, "the replay to play")
        state = replay_state(browser)
        check("the bar says how long the recording lasts", state["lengthMs"] == LENGTH_MS and
              browser.run("return document.getElementById('watch-time').textContent").endswith(" / 0:09"),
              str(state))

        player.press("Space")
        browser.wait_for("klPage.replay.paused", 5, "Space to pause")
        paused_at = replay_state(browser)["atMs"]
        later = reports_later(browser, 30)
        check("Space pauses: the replay stands still", later["paused"] and later["atMs"] == paused_at and
              browser.run("return document.getElementById('watch-pause').textContent") == "▶", str(later))
        player.press("Space")
        browser.wait_for("!klPage.replay.paused && klPage.replay.atMs > %r" % paused_at, 5, "Space to go on")
        check("Space again: it goes on from where it stood", True)

        for key in ("Tab", "Right"):
            player.key_down(key)
            browser.wait_for("klPage.replay.fast", 5, key + " held to play fast")
            held = reports_later(browser, 5)
            player.key_up(key)
            browser.wait_for("!klPage.replay.fast", 5, key + " let go")
            check(key + " held plays fast, let go plays at play speed", held["fast"] and not replay_state(browser)["fast"])

        # The player's keys never reach the game: the replay ends as recorded.
        player.press("Enter")
        player.type("xyz")
        ends_on_last_picture(browser, check, "watched with the keys", last_png)
        check("at the end the bar shows the whole length, and the page says how to close it",
              browser.run("return [document.getElementById('watch-time').textContent,"
                          " document.getElementById('watch-progress').value,"
                          " document.getElementById('hint').textContent.indexOf('Esc') >= 0]") ==
              ["0:09 / 0:09", 1, True])
        still = reports_later(browser, 20)
        check("the last picture stays until Esc", still["ended"] and browser.run("return klPage.state") == "running")
        player.press("Esc")
        browser.wait_for("klPage.state === 'ended'", 10, "Esc to end the replay")
        check("Esc ends the replay", browser.run("return [klPage.exitStatus, document.getElementById('ended-text')"
                                                 ".textContent]") == [0, "The replay has ended."])
        databases = browser.driver.execute_async_script(
            "var done = arguments[0]; indexedDB.databases().then(function(d) {"
            " done(d.map(function(x) { return x.name; })); });")
        check("the player's tables were never opened", "korvalinx" not in databases, str(databases))
    finally:
        browser.close()


def watched_by_touch(server, check, last_png, fixture_url):
    browser = web_support.Browser(mobile=(390, 844))
    finger = web_support.Finger(browser)
    try:
        browser.open(server.url + "korvalinx-classic.html?replay=" + fixture_url)
        browser.wait_for("klPage.replay && klPage.replay.atMs > 300", 30, "the replay to play")
        sizes = browser.run("return ['#watch-pause', '#watch-fast', '#watch-end'].map(function(s) {"
                            " var r = document.querySelector(s).getBoundingClientRect(); return Math.min(r.width, r.height); })")
        check("on a phone: the bar's buttons take a finger, and no game control shows",
              min(sizes) >= 43.5 and browser.run("return getComputedStyle(document.getElementById('touch')).display")
              == "none", str(sizes))
        finger.tap("#watch-pause")
        browser.wait_for("klPage.replay.paused", 5, "the pause button")
        finger.tap("#watch-pause")
        browser.wait_for("!klPage.replay.paused", 5, "the button again")
        check("on a phone: the pause button pauses and goes on", True)
        finger.press("#watch-fast")
        browser.wait_for("klPage.replay.fast", 5, "the fast button held")
        finger.lift()
        browser.wait_for("!klPage.replay.fast", 5, "the fast button let go")
        check("on a phone: the fast button plays fast while held", True)
        finger.tap("#watch-end")
        browser.wait_for("klPage.state === 'ended'", 10, "the end button")
        check("on a phone: the end button ends the replay", browser.run("return klPage.exitStatus") == 0)
    finally:
        browser.close()


def watched_from_a_file(server, check, last_png, fixture_path):
    browser = web_support.Browser(1024, 800)
    try:
        # Dropped on the page of the game.
        browser.open(server.url + "korvalinx-classic.html")
        browser.wait_for("klPage.state === 'running'", 30, "the game")
        x, y = web_support.Finger(browser).centre("#stage")
        for kind in ("dragEnter", "dragOver", "drop"):
            browser.cdp("Input.dispatchDragEvent", type=kind, x=x, y=y,
                        data={"items": [], "files": [fixture_path], "dragOperationsMask": 1})
        browser.wait_for("window.klPage && klPage.mode === 'replay'", 20, "the dropped file to be watched")
        ends_on_last_picture(browser, check, "a file dropped on the page", last_png)

        # Picked from the bar's menu of the page of the game.
        browser.open(server.url + "korvalinx-classic.html")
        browser.wait_for("klPage.state === 'running'", 30, "the game")
        browser.click("#recording")
        browser.wait_for("document.querySelectorAll('#menu button').length === 2", 10, "the bar's menu")
        browser.cdp("Page.setInterceptFileChooserDialog", enabled=True)
        browser.click("#menu button:last-child")
        browser.wait_for("document.querySelector('input[type=file]') !== null", 5, "the file picker")
        root = browser.cdp("DOM.getDocument")["root"]["nodeId"]
        picker = browser.cdp("DOM.querySelector", nodeId=root, selector="input[type=file]")["nodeId"]
        browser.cdp("DOM.setFileInputFiles", files=[fixture_path], nodeId=picker)
        browser.wait_for("window.klPage && klPage.mode === 'replay'", 20, "the picked file to be watched")
        ends_on_last_picture(browser, check, "a file picked from the bar's menu", last_png)
    finally:
        browser.close()


def told(server, check, cases):
    """Each case: the recording's address, what the page must say, and
    whether it plays."""
    browser = web_support.Browser(1024, 800)
    try:
        for what, url, said, plays in cases:
            browser.open(server.url + "korvalinx-classic.html?replay=" + url)
            browser.wait_for("klPage.messages.length > 0 || klPage.state === 'ended' || klPage.state === 'failed'", 30,
                             what + ": what the page says")
            if plays:
                browser.wait_for("klPage.replay && klPage.replay.atMs > 0", 30, what + ": the replay")
                messages = browser.run("return klPage.messages")
                check(what + ": told, and it plays", any(said in m for m in messages), str(messages))
            else:
                browser.wait_for("klPage.state === 'ended'", 30, what + ": the end")
                messages = browser.run("return klPage.messages")
                check(what + ": told, and nothing plays", any(said in m for m in messages) and
                      browser.run("return [klPage.exitStatus, document.getElementById('ended-text').textContent]") ==
                      [2, "This recording cannot be watched."], str(messages))
    finally:
        browser.close()


def main():
    web_build, _korvalinx, classic = sys.argv[1:4]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    version = web_support.program_version(classic)
    fixture = web_support.whole_recording("korvalinx-classic", version, EVENTS)
    cases_dir = tempfile.mkdtemp(prefix="kl-web-watch-")
    check = web_support.Checks()
    server = web_support.Server(web_build, cases_dir)

    def put(name, text):
        with open(os.path.join(cases_dir, name), "w") as f:
            f.write(text)
        return "/cases/" + name

    try:
        status, said, files = web_support.replay_natively(classic, fixture.encode())
        check("natively, the recording plays as made and puts the name into the list",
              status == 0 and said == "" and b"Anna" in files.get("korva.bst", b"") and "last.png" in files,
              "(status %d: %s)" % (status, said))
        last_png = files["last.png"]
        watched = put("watched.txt", fixture)
        fixture_path = os.path.join(cases_dir, "watched.txt")
        changed = fixture.replace("at 9 key x", "at 9 key y")
        other = web_support.whole_recording("korvalinx-classic", "0.9.0", EVENTS)
        cut = fixture[:fixture.rindex("end sha256")]
        cases = [
            ("a recording of another version", put("other.txt", other),
             "was recorded by korvalinx-classic 0.9.0; this is %s: it may play differently" % version, True),
            ("a damaged recording", put("changed.txt", changed), "so it was changed or damaged: it plays as it is", True),
            ("a recording cut short", put("cut.txt", cut), "has no end line, so it was cut short", True),
            ("no recording", put("broken.txt", "program korvalinx-classic %s\nat soon key Enter\n" % version), "line 2",
             False),
            ("a recording of the other game", put("korvalinx.txt", fixture.replace("program korvalinx-classic",
                                                                                  "program korvalinx")),
             "korvalinx", False),
            ("an address that is not the web's", "javascript:alert(1)", "it takes an http or https address", False),
            ("a missing recording", "/cases/missing.txt", "could not be loaded (HTTP 404)", False),
        ]
        for part in (lambda: watched_with_keys(server, check, last_png, watched),
                     lambda: watched_by_touch(server, check, last_png, watched),
                     lambda: watched_from_a_file(server, check, last_png, fixture_path),
                     lambda: told(server, check, cases)):
            try:
                part()
            except AssertionError as error:
                check(str(error), False)
    finally:
        server.close()
        shutil.rmtree(cases_dir, ignore_errors=True)
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

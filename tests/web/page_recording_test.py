# SPDX-License-Identifier: GPL-3.0-or-later
"""Every session of the page is recorded as it is played, and the recording
saved from the page replays natively in an empty folder to the same tables
and the same last picture. korvalinx-classic: a run, its name saved, the
recording saved from the line the page shows after the run, again from the
bar's menu at the intro later, and once more after Esc has ended the game
(then whole, with the picture the game ended on). korvalinx: its menu and
table screen, saved from the bar's menu; its title picture goes by its
digest and comes back from the program's own copy. Each download is
played with --headless --strict in an empty folder: it must play as it was
made (the same version, whole, unchanged), leave the table the page holds,
and end on the picture the page kept beside the recording.

    page_recording_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import realtime_play_test as play  # noqa: E402
import web_support  # noqa: E402

# The name of a recording, and its last picture's beside it.
NAME = re.compile(r"^(korvalinx(-classic)?)-\d{4}-\d\d-\d\d-\d{6}\.txt$")


def saved(browser, downloads, selector):
    """What one way of saving (a click on selector) gives: the recording,
    and the picture the page kept beside it for its final shot."""
    before = downloads.names()
    browser.click(selector)
    name, text = downloads.next(before)
    return name, text, browser.read_file("/recording/" + name[:-4] + ".png")


def replays_to(check, what, executable, name, text, picture, tables, closed=True):
    """The recording played natively in an empty folder ends with the
    tables and picture given, and says nothing. closed: saved while the
    game ran, so it ends as a session closed then (a shot, the close)."""
    status, said, files = web_support.replay_natively(executable, text)
    check(what + ": named by the game and the time its session began, as the window would",
          NAME.match(name) is not None, name)
    lines = text.decode().splitlines()
    ending = [line.split(" ", 2)[-1] for line in lines[-3 if closed else -2:-1]]
    check(what + ": it names the page, its program and version, and ends as a whole recording",
          lines[0].startswith("# A session of %s " % NAME.match(name).group(1)) and
          lines[0].endswith(", recorded in the page.") and lines[-1].startswith("end sha256 ") and
          ending == ["shot " + name[:-4] + ".png"] + (["close"] if closed else []),
          "%s ... %s" % (lines[0], lines[-3:]))
    check(what + ": played with --headless --strict in an empty folder, it plays as made and says nothing",
          status == 0 and said == "", "(status %d: %s)" % (status, said))
    for table, bytes_ in tables.items():
        check(what + ": the replay leaves %s as the page holds it" % table, files.get(table) == bytes_,
              "(%r, the page's %r)" % (files.get(table, b"")[:40], bytes_[:40]))
    shot = files.get(name[:-4] + ".png")
    check(what + ": the replay ends on the page's last picture", shot is not None and
          web_support.same_picture(shot, picture), "(%s)" % sorted(files))
    return lines


def classic_session(server, check, classic):
    browser = web_support.Browser(1024, 800)
    downloads = web_support.Downloads(browser)
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=web_support.TONE_COUNTER)
        browser.open(server.url + "korvalinx-classic.html")
        player = web_support.Player(browser)
        table = web_support.play_classic_run(browser, player, "Anna")
        browser.wait_for("document.querySelector('#offer button') !== null", 10, "the page's offer after the run")
        name, after_run, picture = saved(browser, downloads, "#offer button")
        first = replays_to(check, "saved after the run", classic, name, after_run, picture, {"korva.bst": table})

        # Later, at the intro (any key leaves the list): the same session,
        # longer, from the bar's menu.
        player.type("x")
        browser.click("#recording")
        browser.wait_for("document.querySelector('#menu button') !== null", 5, "the bar's menu")
        check("the bar's menu offers to save the recording and to watch one",
              browser.run("return Array.prototype.map.call(document.querySelectorAll('#menu button'),"
                          " function(b) { return b.textContent; })") ==
              ["Save the recording", "Watch a recording…"])
        name2, later, picture2 = saved(browser, downloads, "#menu button")
        second = replays_to(check, "saved from the bar later", classic, name2, later, picture2, {"korva.bst": table})
        check("the later recording is the same session, longer", name2 == name and
              second[:len(first) - 3] == first[:-3] and len(second) > len(first))

        # Esc on the intro ends the game: the whole recording is offered.
        web_support.wait("for the game to end", lambda: player.press("Esc") or
                         browser.run("return klPage.state === 'ended'"), 20, 0.5)
        browser.wait_for("document.querySelector('#ended-files button') !== null", 10, "the recording at the end")
        name3, whole, picture3 = saved(browser, downloads, "#ended-files button")
        third = replays_to(check, "saved once the game had ended", classic, name3, whole, picture3,
                           {"korva.bst": table}, closed=False)
        check("the whole recording is the same session to its end, the Esc that ended it", name3 == name and
              third[:len(second) - 3] == second[:-3] and third[len(second) - 3].endswith(" key Esc"),
              "(%s, then %s)" % (second[-4:], third[len(second) - 4:]))
    finally:
        downloads.close()
        browser.close()


def korvalinx_session(server, check, korvalinx):
    browser = web_support.Browser(1024, 800)
    downloads = web_support.Downloads(browser)
    try:
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'running'", 30, "the menu")
        player = web_support.Player(browser)
        # The menu's third entry shows the table.
        play.wait_until("the menu shows", lambda v: play.highlighted_entry(v) == 0, player, 10)
        for key in ("Down", "Down", "Enter"):
            player.press(key)
        play.wait_until("the table shows", play.shows_table, player, 10)
        browser.click("#recording")
        browser.wait_for("document.querySelector('#menu button') !== null", 5, "the bar's menu")
        name, text, picture = saved(browser, downloads, "#menu button")
        # (The title picture as the page ships it is the program's own.)
        tables = {n: browser.read_file(n) for n in browser.run("return klPage.files()")}
        lines = replays_to(check, "korvalinx, saved from the bar's menu", korvalinx, name, text, picture, tables)
        check("korvalinx: the title picture goes by its digest, the table as the session found it",
              any(re.match(r"^file korvalin\.ttl sha256 [0-9a-f]{64}$", line) for line in lines) and
              ("file korvalin.bst none" in lines or any(line.startswith("file korvalin.bst base64") for line in lines)),
              str([line[:40] for line in lines if line.startswith("file ")]))
    finally:
        downloads.close()
        browser.close()


if __name__ == "__main__":
    _web, KORVALINX, CLASSIC = sys.argv[1:4]
    sys.exit(web_support.run_parts(sys.argv, lambda s, c: classic_session(s, c, CLASSIC),
                                   lambda s, c: korvalinx_session(s, c, KORVALINX)))

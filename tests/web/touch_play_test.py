# SPDX-License-Identifier: GPL-3.0-or-later
"""Both games on a phone, by touch only (Chromium's mobile emulation, touch
events through the DevTools protocol). korvalinx upright (390x844): the
first tap starts the sound, Enter starts a run, a drag steers the ball as
the mouse does, pause holds it, Tastatur chosen through the menu's buttons
makes the hold zones steer as the SHIFT keys, a run ends in name entry, a
name with an umlaut typed through the phone's keyboard path is saved and
found after a reload. The classic game on its side (844x390): Enter starts,
a drag steers the yellow circle, the list after the run takes a name the
same way. A horizontal swipe leaves the page where it is.

    touch_play_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import realtime_play_test as play  # noqa: E402
import web_support  # noqa: E402

KEY = {"Up": '[data-key="ArrowUp"]', "Down": '[data-key="ArrowDown"]', "Enter": '[data-key="Enter"]',
       "Esc": '[data-key="Escape"]', "Pause": '[data-key=" "]', "Keyboard": '[data-key="keyboard"]'}
LEFT_HOLD, RIGHT_HOLD = '.hold[data-shift="2"]', '.hold[data-shift="1"]'


def yellow(c):
    return c[0] > 200 and c[1] > 200 and c[2] < 140


def circle_x(view):
    """The classic game's yellow circle, near the field's bottom."""
    xs = [x for y in range(160, 200) for x in range(80, 240) if yellow(view.rgb(x, y))]
    return sum(xs) / len(xs) if len(xs) > 10 else None


def type_on_phone(browser, finger, text):
    """As on a phone: the keyboard button, the text as the phone's keyboard
    puts it in, and its Enter."""
    finger.tap(KEY["Keyboard"])
    browser.wait_for("document.activeElement && document.activeElement.id === 'typing'", 5, "the phone's keyboard")
    browser.cdp("Input.insertText", text=text)
    time.sleep(0.3)
    browser.cdp("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13,
                text="\r")
    browser.cdp("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)


def choose_tastatur(player, finger):
    """In the menu: Steuerung, Down from Maus to Tastatur, and back to the
    menu's first entry."""
    for key in ("Down", "Enter", "Down", "Enter", "Up"):
        finger.tap(KEY[key])
        time.sleep(0.3)
    play.wait_until("the menu with its first entry", lambda v: play.highlighted_entry(v) == 0, player, 10)


def stored_file(browser, name):
    return browser.read_file(name) if name in browser.run("return klPage.files()") else b""


def fits(browser, check, orientation, width, height):
    """The picture as large as the screen allows beside the controls, which
    it does not overlap."""
    picture = browser.rect("#screen")
    pads = [browser.rect(".pad-left"), browser.rect(".pad-right")]
    overlap = any(p[0] < picture[0] + picture[2] - 1 and picture[0] < p[0] + p[2] - 1 and
                  p[1] < picture[1] + picture[3] - 1 and picture[1] < p[1] + p[3] - 1 for p in pads)
    full = abs(picture[2] - width) < 2 if orientation == "upright" else abs(picture[3] - height) < 2
    check(orientation + ": the picture takes the screen's full " + ("width" if orientation == "upright" else "height")
          + ", the controls beside it", full and not overlap, "(picture %s, pads %s)" % (picture, pads))


def swipe_stays(browser, finger, check):
    where = browser.run("return [location.href, history.length]")
    left, top, width, height = browser.rect("#screen")
    finger.drag(left + 5, top + height / 2, width - 10)
    finger.drag(left + width - 5, top + height / 2, -(width - 10))
    time.sleep(0.5)
    check("a horizontal swipe leaves the page where it is",
          browser.run("return [location.href, history.length]") == where and
          browser.run("return klPage.state") == "running")


def korvalinx_upright(server, check):
    browser = web_support.Browser(mobile=(390, 844))
    player, finger = web_support.Player(browser), web_support.Finger(browser)
    try:
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        check("the touch controls show on a touch screen", browser.run("return klTouch.active"))
        fits(browser, check, "upright", 390, 844)
        play.wait_until("the menu shows", lambda v: play.highlighted_entry(v) == 0, player, 10)

        # The first tap: Enter starts a run, and the sound. Esc waits for
        # the run's first frame, and the quit prompt holds the first square
        # at the top; Esc goes on, and the ball keeps away from the middle,
        # where that square falls.
        finger.tap(KEY["Enter"])
        time.sleep(0.2)
        finger.double_tap(KEY["Esc"])
        start = play.ball_x(play.wait_until("the run shows the ball", lambda v: play.ball_x(v) is not None, player, 5))
        check("the sound runs after the first tap", browser.run("return KL.audio && KL.audio.state") == "running",
              str(browser.run("return KL.audio && KL.audio.state")))
        finger.double_tap(KEY["Esc"])
        browser.wait_for("klPage.steering", 5, "the mouse to steer")
        finger.drag_picture(-80)
        left = play.ball_x(player.picture())
        finger.drag_picture(20)
        right = play.ball_x(player.picture())
        check("a drag to the left moves the ball left, as the mouse does", left is not None and left < start - 16,
              "(%s -> %s)" % (start, left))
        check("a drag to the right moves it right", left is not None and right is not None and right > left + 4,
              "(%s -> %s)" % (left, right))
        # Below the picture, on the hold zones' room, the thumb hides nothing.
        x, y = finger.centre(LEFT_HOLD)
        finger.drag(x + 30, y, -60)
        below = play.ball_x(player.picture())
        check("a drag below the picture steers as well", right is not None and below is not None and below < right - 8,
              "(%s -> %s)" % (right, below))

        finger.tap(KEY["Pause"])
        browser.wait_for("!klPage.steering", 5, "the pause")
        before = play.ball_x(player.picture())
        finger.drag_picture(80)
        held = play.ball_x(player.picture())
        check("in the pause a drag moves nothing", before is not None and held is not None and abs(held - before) < 2,
              "(%s -> %s)" % (before, held))
        finger.tap(KEY["Pause"])
        browser.wait_for("klPage.steering", 5, "the end of the pause")

        # Esc asks to quit, Enter quits; Tastatur through the controls dialog.
        finger.double_tap(KEY["Esc"])
        time.sleep(0.3)
        finger.tap(KEY["Enter"])
        play.wait_until("the menu is back", lambda v: play.highlighted_entry(v) == 0, player, 10)
        choose_tastatur(player, finger)
        finger.tap(KEY["Enter"])
        time.sleep(0.2)
        finger.double_tap(KEY["Esc"])
        start = play.ball_x(play.wait_until("a run steered by the keys", lambda v: play.ball_x(v) is not None, player, 5))
        finger.double_tap(KEY["Esc"])
        check("with Tastatur the hold zones show", browser.run(
            "return getComputedStyle(document.querySelector(arguments[0])).visibility", LEFT_HOLD) == "visible")
        finger.hold(LEFT_HOLD, 0.25)
        left = play.ball_x(player.picture())
        finger.hold(RIGHT_HOLD, 0.15)
        right = play.ball_x(player.picture())
        check("the left hold zone moves the ball left, as left SHIFT", left is not None and left < start - 4,
              "(%s -> %s)" % (start, left))
        check("the right one moves it right", right is not None and left is not None and right > left + 4,
              "(%s -> %s)" % (left, right))

        finger.double_tap(KEY["Esc"])
        time.sleep(0.3)
        finger.tap(KEY["Enter"])
        play.wait_until("the menu is back", lambda v: play.highlighted_entry(v) == 0, player, 10)

        # A run long enough for the table: Esc waits for the run's first
        # frame, and the quit prompt holds the run while its time counts;
        # Esc goes on, and the squares end it.
        finger.tap(KEY["Enter"])
        time.sleep(0.2)
        finger.double_tap(KEY["Esc"])
        time.sleep(16)
        finger.double_tap(KEY["Esc"])
        play.wait_until("the run is over", lambda v: play.ball_x(v) is None, player, 60)
        try:
            play.wait_until("name entry shows", play.shows_table, player, 4)
        except AssertionError:
            finger.tap(KEY["Pause"])
            time.sleep(0.5)
        check("the run ends in name entry", play.shows_table(player.picture()))
        type_on_phone(browser, finger, "Mäx")
        web_support.wait("for the table to be stored",
                         lambda: stored_file(browser, "korvalin.bst").startswith(b'"M\x84x'), 20)
        swipe_stays(browser, finger, check)

        browser.driver.refresh()
        browser.wait_for("klPage.state === 'running'", 30, "the first picture after the reload")
        table = stored_file(browser, "korvalin.bst")
        check("the name typed on the phone's keyboard, ä in code page 437, is in the table after a reload",
              table.startswith(b'"M\x84x'), repr(table[:16]))
        check("the page reports no trouble", not browser.run("return klPage.messages"),
              str(browser.run("return klPage.messages")))
    finally:
        browser.close()


def classic_on_its_side(server, check):
    browser = web_support.Browser(mobile=(844, 390))
    player, finger = web_support.Player(browser), web_support.Finger(browser)
    try:
        browser.open(server.url + "korvalinx-classic.html")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        fits(browser, check, "on its side", 844, 390)
        # The intro takes Enter once it is drawn: a tap before is asked again.
        for _ in range(5):
            finger.tap(KEY["Enter"])
            try:
                browser.wait_for("klPage.steering", 2, "the mouse to steer the run")
                break
            except AssertionError:
                pass
        # At once: a circle may fall on the middle soon. The run starts
        # with the yellow circle there, where a reset mouse driver puts it.
        finger.drag_picture(-60)
        moved = circle_x(player.picture())
        check("a drag steers the yellow circle", moved is not None and moved < 152, "(160 -> %s)" % moved)
        # The first circle that falls on it ends the run; the list asks for a name.
        browser.wait_for("!klPage.steering", 60, "the end of the run")
        time.sleep(1)
        type_on_phone(browser, finger, "Anna")
        web_support.wait("for the list to be stored",
                         lambda: stored_file(browser, "korva.bst").startswith(b"Anna\r\n"), 20)
        check("the list takes the name typed on the phone's keyboard",
              stored_file(browser, "korva.bst").startswith(b"Anna\r\n"))
    finally:
        browser.close()


def main():
    return web_support.run_parts(sys.argv, korvalinx_upright, classic_on_its_side)


if __name__ == "__main__":
    sys.exit(main())

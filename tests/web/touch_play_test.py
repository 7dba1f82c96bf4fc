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


PATIENCE_S = play.PATIENCE_S


def yellow(c):
    return c[0] > 200 and c[1] > 200 and c[2] < 140


def circle_x(view):
    """The classic game's yellow circle, near the field's bottom."""
    xs = [x for y in range(160, 200) for x in range(80, 240) if yellow(view.rgb(x, y))]
    return sum(xs) / len(xs) if len(xs) > 10 else None


def start_classic_run(browser, press_enter):
    """Starts a run of the classic game from its intro. The intro drops the
    keys typed while it is built, and a run uses up every key it is given:
    Enter is pressed again until the run steers."""
    def started():
        press_enter()
        try:
            return browser.wait_for("klPage.steering", 2, "the run")
        except AssertionError:
            return False
    web_support.wait("for Enter to start a run", started, PATIENCE_S, 0)


def choose_tastatur(player, finger):
    """In the menu: Steuerung, Down from Maus to Tastatur, and back to the
    menu's first entry. The menu drops the keys typed while it is built, so
    each screen is awaited."""
    finger.tap(KEY["Down"])
    play.wait_until("Down moves the highlight", lambda v: play.highlighted_entry(v) == 1, player, PATIENCE_S)
    finger.tap(KEY["Enter"])
    play.wait_until("the controls dialog shows", dialog_shown, player, PATIENCE_S)
    finger.tap(KEY["Down"])
    finger.tap(KEY["Enter"])
    play.wait_until("the menu is back from the dialog",
                    lambda v: not dialog_shown(v) and play.highlighted_entry(v) == 1, player, PATIENCE_S)
    finger.tap(KEY["Up"])
    play.wait_until("the menu with its first entry", lambda v: play.highlighted_entry(v) == 0, player, PATIENCE_S)


def lime(c):
    """Colour 46 of the palette, the controls dialog's box."""
    return 100 <= c[0] <= 150 and c[1] > 220 and c[2] < 60


def dialog_shown(view):
    """The controls dialog's box (rows 9 to 13 from column 24, 8x8 cells)."""
    return view.count(lime, 192, 72, 304, 112) > 100


def ball_seen(player, what, test):
    """The ball's place once a picture shows it passing test, or the last
    place seen (None without a ball) when the time is up."""
    try:
        return play.ball_x(play.wait_until(what, lambda v: play.ball_x(v) is not None and test(play.ball_x(v)),
                                           player, PATIENCE_S))
    except AssertionError:
        return play.ball_x(player.picture())


def pause(browser, finger, steering_after):
    """The pause button, and the run paused, or steered again after it."""
    finger.tap(KEY["Pause"])
    browser.wait_for("klPage.steering" if steering_after else "!klPage.steering", PATIENCE_S,
                     "the end of the pause" if steering_after else "the pause")


def drag_for_frames(browser, drag, frames=6):
    drag()
    browser.frames(frames)


def hold_for_frames(browser, finger, zone, frames=6):
    """A hold zone touched while the page shows a few frames."""
    finger.put_down(zone)
    try:
        browser.frames(frames)
    finally:
        finger.lift()


def type_on_phone(browser, finger, text):
    """As on a phone: the keyboard button, the text as the phone's keyboard
    puts it in, and its Enter."""
    finger.tap(KEY["Keyboard"])
    browser.wait_for("document.activeElement && document.activeElement.id === 'typing'", PATIENCE_S,
                     "the phone's keyboard")
    browser.cdp("Input.insertText", text=text)
    browser.cdp("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13,
                text="\r")
    browser.cdp("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)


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
    # A navigation the swipe began would have shown by then.
    browser.frames(30)
    check("a horizontal swipe leaves the page where it is",
          browser.run("return [location.href, history.length]") == where and
          browser.run("return klPage.state") == "running")


def korvalinx_upright(server, check):
    browser = web_support.Browser(mobile=(390, 844))
    player, finger = web_support.Player(browser), web_support.Finger(browser)
    try:
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'running'", PATIENCE_S, "the first picture")
        check("the touch controls show on a touch screen", browser.run("return klTouch.active"))
        fits(browser, check, "upright", 390, 844)
        play.wait_until("the menu shows", lambda v: play.highlighted_entry(v) == 0, player, PATIENCE_S)

        # The first tap: Enter starts a run, and the sound. Esc waits for
        # the run's first frame, and the quit prompt holds the first square
        # at the top; Esc goes on, and the ball keeps away from the middle,
        # where that square falls. (Keys wait in the buffer in their order
        # while a run is on.)
        finger.tap(KEY["Enter"])
        finger.double_tap(KEY["Esc"])
        start = ball_seen(player, "the run shows the ball", lambda x: True)
        check("the sound runs after the first tap", browser.run("return KL.audio && KL.audio.state") == "running",
              str(browser.run("return KL.audio && KL.audio.state")))
        finger.double_tap(KEY["Esc"])
        browser.wait_for("klPage.steering", PATIENCE_S, "the mouse to steer")
        # Each drag followed by a few frames of the run, then the run paused
        # while it is looked at; again until the ball has moved.
        run = play.HeldRun(player, lambda: pause(browser, finger, False), lambda: pause(browser, finger, True),
                           play.ball_x)
        left = run.steer_until(lambda: drag_for_frames(browser, lambda: finger.drag_picture(-80)),
                               lambda x: start is not None and x < start - 16)
        right = run.steer_until(lambda: drag_for_frames(browser, lambda: finger.drag_picture(20)),
                                lambda x: left is not None and x > left + 4)
        check("a drag to the left moves the ball left, as the mouse does", left is not None and left < start - 16,
              "(%s -> %s)" % (start, left))
        check("a drag to the right moves it right", left is not None and right is not None and right > left + 4,
              "(%s -> %s)" % (left, right))
        # Below the picture, on the hold zones' room, the thumb hides nothing.
        x, y = finger.centre(LEFT_HOLD)
        below = run.steer_until(lambda: drag_for_frames(browser, lambda: finger.drag(x + 30, y, -60)),
                                lambda x: right is not None and x < right - 8)
        check("a drag below the picture steers as well", right is not None and below is not None and below < right - 8,
              "(%s -> %s)" % (right, below))

        # The run is paused now.
        before = run.look()
        finger.drag_picture(80)
        # The page has had the drag, and frames enough to show a step.
        browser.frames(10)
        held = play.ball_x(player.picture())
        check("in the pause a drag moves nothing", before is not None and held is not None and abs(held - before) < 2,
              "(%s -> %s)" % (before, held))
        run.resume()

        # Esc asks to quit, Enter quits (its button shows once the run no
        # longer steers); Tastatur through the controls dialog (Down from
        # Maus comes round to Tastatur). The menu drops the keys typed while
        # it is built, so each screen is awaited.
        finger.double_tap(KEY["Esc"])
        browser.wait_for("!klPage.steering", PATIENCE_S, "the quit prompt")
        finger.tap(KEY["Enter"])
        play.wait_until("the menu is back", lambda v: play.highlighted_entry(v) == 0, player, PATIENCE_S)
        choose_tastatur(player, finger)
        finger.tap(KEY["Enter"])
        finger.double_tap(KEY["Esc"])
        start = ball_seen(player, "a run steered by the keys", lambda x: True)
        finger.double_tap(KEY["Esc"])
        check("with Tastatur the hold zones show", browser.run(
            "return getComputedStyle(document.querySelector(arguments[0])).visibility", LEFT_HOLD) == "visible")
        # Each zone held a few frames at a time until the ball has moved,
        # the run paused while it is looked at.
        run = play.HeldRun(player, lambda: finger.tap(KEY["Pause"]), lambda: finger.tap(KEY["Pause"]), play.ball_x)
        left = run.steer_until(lambda: hold_for_frames(browser, finger, LEFT_HOLD),
                               lambda x: start is not None and x < start - 4)
        right = run.steer_until(lambda: hold_for_frames(browser, finger, RIGHT_HOLD),
                                lambda x: left is not None and x > left + 4)
        run.resume()
        check("the left hold zone moves the ball left, as left SHIFT", left is not None and left < start - 4,
              "(%s -> %s)" % (start, left))
        check("the right one moves it right", right is not None and left is not None and right > left + 4,
              "(%s -> %s)" % (left, right))

        finger.double_tap(KEY["Esc"])
        finger.tap(KEY["Enter"])
        play.wait_until("the menu is back", lambda v: play.highlighted_entry(v) == 0, player, PATIENCE_S)

        # A run long enough for the table: Esc waits for the run's first
        # frame, and the quit prompt holds the run while its time counts
        # (16 s, more than place 10's 10 s); Esc goes on, and the squares
        # end it. Name entry shows the table once the run's end is over.
        finger.tap(KEY["Enter"])
        finger.double_tap(KEY["Esc"])
        time.sleep(16)
        finger.double_tap(KEY["Esc"])
        play.wait_until("the run is over", lambda v: play.ball_x(v) is None, player, 60)
        play.wait_until("name entry shows", play.shows_table, player, PATIENCE_S)
        type_on_phone(browser, finger, "Mäx")
        web_support.wait("for the table to be stored",
                         lambda: stored_file(browser, "korvalin.bst").startswith(b'"M\x84x'), PATIENCE_S)
        swipe_stays(browser, finger, check)

        browser.driver.refresh()
        browser.wait_for("klPage.state === 'running'", PATIENCE_S, "the first picture after the reload")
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
        browser.wait_for("klPage.state === 'running'", PATIENCE_S, "the first picture")
        fits(browser, check, "on its side", 844, 390)
        start_classic_run(browser, lambda: finger.tap(KEY["Enter"]))
        # At once: a circle may fall on the middle soon. The run starts
        # with the yellow circle there, where a reset mouse driver puts it;
        # it is paused while it is looked at.
        run = play.HeldRun(player, lambda: pause(browser, finger, False), lambda: pause(browser, finger, True),
                           circle_x)
        moved = run.steer_until(lambda: drag_for_frames(browser, lambda: finger.drag_picture(-60)),
                                lambda x: x < 152)
        check("a drag steers the yellow circle", moved is not None and moved < 152, "(160 -> %s)" % moved)
        run.resume()
        # The first circle that falls on it ends the run; the list asks for
        # a name (what is typed from then on is kept for it).
        browser.wait_for("!klPage.steering", 60, "the end of the run")
        type_on_phone(browser, finger, "Anna")
        web_support.wait("for the list to be stored",
                         lambda: stored_file(browser, "korva.bst").startswith(b"Anna\r\n"), PATIENCE_S)
        check("the list takes the name typed on the phone's keyboard",
              stored_file(browser, "korva.bst").startswith(b"Anna\r\n"))
    finally:
        browser.close()


def main():
    return web_support.run_parts(sys.argv, korvalinx_upright, classic_on_its_side)


if __name__ == "__main__":
    sys.exit(main())

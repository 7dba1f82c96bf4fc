# SPDX-License-Identifier: GPL-3.0-or-later
"""A run on a phone kept from harm, by touch only (Chromium's mobile
emulation): korvalinx upright (390x844) with a frame log. The menu says
which choice of Steuerung is the hold zones; fullscreen holds the picture
and the controls, and a run starts from there; presses of the pads and the
hold zones never hold a step back; the screen is kept on while a run is in
play; one touch on Esc, or a drag from it, does nothing but say how Esc
acts, two taps open the quit prompt, which is explained; the tab hidden, the
page left into the back-forward cache, the back gesture: each leaves the
run paused, with sound at once when the page is back, and the back gesture
asks first; a hit vibrates; at the run's end the page says how to type a
name, asks again at an Enter without one, and a name typed through a
composing keyboard is saved once; the steps of the run's last stretch are
hardly ever long, and every touch on a control is kept from the
browser's own handling; Esc held in the menu ends the game. Then the classic game on its
side (844x390): the drag pushed past the circle's end comes back at once,
the crash vibrates unless the bar's setting says no, and names typed
through composition and letter by letter are both saved.

    touch_run_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import realtime_play_test as play  # noqa: E402
import touch_play_test as touch  # noqa: E402
import web_support  # noqa: E402

KEY = touch.KEY
LEFT_HOLD, RIGHT_HOLD = touch.LEFT_HOLD, touch.RIGHT_HOLD

# What the device would do, recorded: vibrations and the screen's Wake Lock.
DEVICE = """
window.klVibrations = [];
navigator.vibrate = function(ms) { klVibrations.push(ms); return true; };
window.klLocks = {requested: 0, held: 0};
Object.defineProperty(navigator, 'wakeLock', {value: {request: function(type) {
  klLocks.requested++;
  klLocks.held++;
  var listeners = [];
  var lock = {type: type, released: false,
    addEventListener: function(kind, f) { listeners.push(f); },
    release: function() {
      if (!lock.released) {
        lock.released = true;
        klLocks.held--;
        listeners.forEach(function(f) { f(); });
      }
      return Promise.resolve();
    }};
  return Promise.resolve(lock);
}}});
// Whether each touch that began on a pad button or a hold zone was kept
// from the browser's own handling (which holds the next step back).
window.klControlTouches = [];
window.addEventListener('touchstart', function(e) {
  var control = e.target.closest && e.target.closest('[data-key], [data-shift]');
  if (control) klControlTouches.push(e.defaultPrevented);
});
"""


def state(browser):
    return browser.run("return klRun.state")


def hint(browser):
    return browser.run("return document.getElementById('hint').textContent")


def wait_state(browser, wanted, what, timeout=play.PATIENCE_S):
    browser.wait_for("klRun.state === %r" % wanted, timeout, what)


def compose(browser, word):
    """As a composing keyboard types a word: each letter updates the word
    being composed, then the word is committed."""
    for end in range(1, len(word) + 1):
        browser.cdp("Input.imeSetComposition", text=word[:end], selectionStart=end, selectionEnd=end)
        time.sleep(0.05)
    browser.cdp("Input.insertText", text=word)
    time.sleep(0.2)


def press_enter(browser):
    browser.cdp("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13,
                text="\r")
    browser.cdp("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)


def open_keyboard(browser, finger):
    finger.tap(KEY["Keyboard"])
    browser.wait_for("document.activeElement && document.activeElement.id === 'typing'", play.PATIENCE_S,
                     "the phone's keyboard")


def longest_steps_after(browser, action, steps=15):
    """action, then the longest of the next steps of the frame log (in ms)."""
    before = browser.frame_steps()
    action()
    web_support.wait("for %d steps after a press" % steps, lambda: browser.frame_steps() >= before + steps + 1, 10, 0.05)
    ends = browser.frame_times_us()[before:before + steps + 1]
    return max(b - a for a, b in zip(ends, ends[1:])) / 1000


# A step may end up to a display frame late after any touch: the browser
# runs a frame for the input first (so it does for a touch on no control
# at all, handled by nothing), which makes some 30 ms. A touch it waits on
# for a gesture holds the page's timers back about 100 ms. The bound lies
# between the two, and is taken by the median: a machine with every core
# busy makes a step long now and then, and no more than that.
HELD_BACK_MS = 60


def short_steps(check, what, longest):
    """No press holds the steps back."""
    check(what + ": no press holds a step back",
          statistics.median(longest) <= HELD_BACK_MS,
          "(longest steps after each press, ms: %s)" % [round(ms, 1) for ms in longest])


def phone(size):
    """A phone of that size whose vibrations and Wake Lock are recorded."""
    browser = web_support.Browser(mobile=size)
    browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=DEVICE)
    return browser, web_support.Player(browser), web_support.Finger(browser)


def korvalinx_run(server, check):
    browser, player, finger = phone((390, 844))
    try:
        browser.open(server.url + "index.html")
        browser.open(server.url + "korvalinx.html?frame-log")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        play.wait_until("the menu shows", lambda v: play.highlighted_entry(v) == 0, player, play.PATIENCE_S)
        check("the menu says which choice of Steuerung the hold zones are",
              "Tastatur" in hint(browser) and "hold zones" in hint(browser), repr(hint(browser)))

        # Ten presses of the pad in the menu (its star steps are paced as a
        # run's), after the first tap, which opens the sound output once.
        finger.tap(KEY["Down"])
        browser.wait_for("KL.audio && KL.audio.state === 'running'", play.PATIENCE_S, "the sound")
        longest = []
        for key in ["Up", "Down"] * 5:
            longest.append(longest_steps_after(browser, lambda: finger.tap(KEY[key])))
        finger.tap(KEY["Up"])
        play.wait_until("the menu with its first entry", lambda v: play.highlighted_entry(v) == 0, player,
                        play.PATIENCE_S)

        # Fullscreen is the whole game view; a run starts from there.
        finger.tap("#fullscreen")
        browser.wait_for("document.fullscreenElement !== null", play.PATIENCE_S, "fullscreen")
        check("fullscreen holds the picture and the touch controls", browser.run(
            "var f = document.fullscreenElement; return f.contains(document.getElementById('screen')) &&"
            " f.contains(document.getElementById('touch'))"))
        touch.fits(browser, check, "upright", 390, 844)
        finger.tap(KEY["Enter"])
        wait_state(browser, "playing", "a run started in fullscreen")
        check("in fullscreen a tap on Enter starts a run", True)
        # To the left end, away from the middle, where the first square
        # falls (few squares reach the ends); the run is kept short in play
        # and long in its pauses.
        finger.drag_picture(-200)
        check("the screen is kept on while the run is in play", browser.run("return klLocks.held") == 1,
              str(browser.run("return klLocks")))
        finger.tap("#fullscreen")
        browser.wait_for("document.fullscreenElement === null", play.PATIENCE_S, "the end of fullscreen")

        # One touch on Esc, or a drag that starts on it: the run goes on.
        finger.tap(KEY["Esc"])
        time.sleep(0.6)
        check("one tap on Esc in a run does nothing but say how Esc acts",
              state(browser) == "playing" and "Tap Esc again, or hold it" in hint(browser),
              "(%s, %r)" % (state(browser), hint(browser)))
        x, y = finger.centre(KEY["Esc"])
        finger.drag(x, y, 120)
        time.sleep(0.3)
        check("a drag that starts on Esc does not leave the run", state(browser) == "playing", state(browser))

        # Interruptions: each leaves the run paused, as the game's own pause.
        browser.hide()
        browser.show()
        wait_state(browser, "paused", "the pause after the page was hidden")
        browser.wait_for("KL.audio && KL.audio.state === 'running'", play.PATIENCE_S, "the sound back")
        before = play.ball_x(player.picture())
        time.sleep(0.5)
        check("back from a hidden tab the run waits, paused, and the sound is on at once",
              not browser.run("return klPage.steering") and play.ball_x(player.picture()) == before and
              hint(browser).startswith("Pause"), "(%s, %r)" % (before, hint(browser)))
        check("the screen may sleep in the pause", browser.run("return klLocks.held") == 0)
        finger.tap(KEY["Pause"])
        wait_state(browser, "playing", "the run again after ❚❚")

        browser.run("location.href = 'index.html'")
        browser.wait_for("document.body.classList.contains('chooser')", play.PATIENCE_S, "the chooser")
        browser.driver.back()
        browser.wait_for("window.klRun && klRun.state === 'paused'", play.PATIENCE_S,
                         "the run kept in the back-forward cache")
        check("back from the back-forward cache the run waits, paused", not browser.run("return klPage.steering"))
        finger.tap(KEY["Pause"])
        wait_state(browser, "playing", "the run again")

        browser.driver.back()
        browser.wait_for("!document.getElementById('leave').hidden", play.PATIENCE_S, "the question before leaving")
        check("the back gesture asks before it leaves the run, which waits meanwhile",
              browser.run("return location.pathname") == "/korvalinx.html" and state(browser) == "paused")
        finger.tap("#leave-stay")
        browser.wait_for("document.getElementById('leave').hidden && history.state && history.state.klRun", 5,
                         "the run kept")
        finger.tap(KEY["Pause"])
        wait_state(browser, "playing", "the run again")

        # Two taps on Esc: the quit prompt, explained; Esc plays on.
        finger.double_tap(KEY["Esc"])
        wait_state(browser, "asking", "the quit prompt")
        check("at the quit prompt the page says what J and N do",
              "J" in hint(browser) and "N" in hint(browser) and "Enter" in hint(browser), repr(hint(browser)))
        finger.tap(KEY["Esc"])
        wait_state(browser, "playing", "the run after N")
        finger.double_tap(KEY["Esc"])
        wait_state(browser, "asking", "the quit prompt")
        finger.tap(KEY["Enter"])
        play.wait_until("the menu is back", lambda v: play.highlighted_entry(v) == 0, player, play.PATIENCE_S)

        # A run too short for the table (the mouse back in the middle, where
        # the first square falls on the ball): the menu is back, and Enter
        # is no longer asked twice.
        finger.drag_picture(200)
        finger.tap(KEY["Enter"])
        wait_state(browser, "playing", "a short run")
        wait_state(browser, "over", "the square's hits", 30)
        wait_state(browser, "idle", "the menu after a run without a place", 30)
        finger.tap(KEY["Enter"])
        wait_state(browser, "playing", "the next run")
        check("after a run without a place, one Enter in the menu starts the next", True)
        finger.double_tap(KEY["Esc"])
        wait_state(browser, "asking", "the quit prompt")
        finger.tap(KEY["Enter"])
        play.wait_until("the menu is back", lambda v: play.highlighted_entry(v) == 0, player, play.PATIENCE_S)

        # Tastatur, then a run held at the quit prompt long enough for the
        # table; the presses of the hold zones are timed.
        touch.choose_tastatur(player, finger)
        finger.tap(KEY["Enter"])
        wait_state(browser, "playing", "a run steered by the hold zones")
        finger.double_tap(KEY["Esc"])
        wait_state(browser, "asking", "the quit prompt")
        time.sleep(12)
        finger.tap(KEY["Esc"])
        wait_state(browser, "playing", "the run again")
        from_here = browser.frame_steps()
        for zone in [LEFT_HOLD, RIGHT_HOLD] * 5:
            longest.append(longest_steps_after(browser, lambda: finger.hold(zone, 0.05)))
        short_steps(check, "twenty presses of the pad and the hold zones", longest)

        wait_state(browser, "over", "the end of the run", 60)
        ends = browser.frame_times_us()[from_here:]
        steps = sorted((b - a) / 1000 for a, b in zip(ends, ends[1:]))
        # (A machine with every core busy makes a step long now and then.)
        check("the run's last stretch, played by touch, has hardly a step held back",
              len([ms for ms in steps if ms > HELD_BACK_MS]) <= max(2, len(steps) // 20),
              "(longest of %d: %s ms)" % (len(steps), steps[-5:]))
        touches = browser.run("return klControlTouches")
        check("every touch on a pad button or a hold zone is kept from the browser's own handling",
              len(touches) >= 20 and all(touches), str(touches))
        check("a hit vibrates, briefly", 40 in browser.run("return klVibrations"),
              str(browser.run("return klVibrations")))
        play.wait_until("name entry shows", play.shows_table, player, play.PATIENCE_S)
        check("at name entry the page says to tap ⌨ for the name", "Tap ⌨ to type your name" in hint(browser),
              repr(hint(browser)))
        finger.tap(KEY["Enter"])
        try:
            web_support.wait("for the page to ask again", lambda: "Enter again" in hint(browser), play.PATIENCE_S)
        except AssertionError:
            pass
        check("Enter without a name asks again and leaves the table as it is",
              state(browser) == "over" and "Enter again" in hint(browser) and play.shows_table(player.picture()),
              repr(hint(browser)))
        open_keyboard(browser, finger)
        compose(browser, "Mäxi")
        press_enter(browser)
        web_support.wait("for the table to be stored",
                         lambda: touch.stored_file(browser, "korvalin.bst").startswith(b'"M'), 20)
        check("the name typed through a composing keyboard is in the table once",
              touch.stored_file(browser, "korvalin.bst").startswith(b'"M\x84xi      "'),
              repr(touch.stored_file(browser, "korvalin.bst")[:16]))
        wait_state(browser, "idle", "the menu after the name")

        # In the menu Esc ends the game: one tap does not, a held one does.
        finger.tap(KEY["Esc"])
        time.sleep(1)
        check("one tap on Esc in the menu leaves the game running", browser.run("return klPage.state") == "running")
        finger.hold(KEY["Esc"], 0.8)
        browser.wait_for("klPage.state === 'ended'", play.PATIENCE_S, "the game's end")
        check("Esc held in the menu ends the game", True)
        check("the page reports no trouble", not browser.run("return klPage.messages"),
              str(browser.run("return klPage.messages")))
    finally:
        browser.close()


def circle_held(browser, player, finger):
    """The circle's place in a picture taken with the run paused: a loaded
    machine may take its time over a picture, and the first circle that
    falls on it would end the run meanwhile."""
    finger.tap(KEY["Pause"])
    wait_state(browser, "paused", "the pause")
    x = touch.circle_x(player.picture())
    finger.tap(KEY["Pause"])
    wait_state(browser, "playing", "the run again")
    return x


def circle_after(browser, player, finger, dx, frames=24):
    """The circle's place a few frames after a drag."""
    finger.drag_picture(dx)
    browser.frames(frames)
    return circle_held(browser, player, finger)


def circle_at_rest(browser, player, finger, dx):
    """The circle's place once it has come to rest after a drag: two looks
    in a row at the same place."""
    finger.drag_picture(dx)
    last = None
    deadline = time.monotonic() + play.PATIENCE_S
    while True:
        browser.frames(12)
        x = circle_held(browser, player, finger)
        if (x is not None and last is not None and abs(x - last) < 1) or time.monotonic() > deadline:
            return x
        last = x


def start_classic_run(browser, finger):
    """The intro takes Enter once it is drawn: a tap before is asked again
    (a run uses up every key it is given), for as long as a loaded machine
    may need."""
    def started():
        finger.tap(KEY["Enter"])
        try:
            return wait_state(browser, "playing", "the classic run", 3) or True
        except AssertionError:
            return False
    web_support.wait("for Enter to start the classic run", started, play.PATIENCE_S, 0)


def classic_run(browser, finger):
    """A run of the classic game that the first circle ends."""
    start_classic_run(browser, finger)
    wait_state(browser, "over", "the end of the run", 60)
    time.sleep(1)


def classic_on_its_side(server, check):
    browser, player, finger = phone((844, 390))
    try:
        browser.open(server.url + "korvalinx-classic.html")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        check("the intro's \"Maus unbedingt erforderlich!\" is explained", "drag" in hint(browser), repr(hint(browser)))
        start_classic_run(browser, finger)
        # Far past the circle's left end, then back a little: it moves at once.
        # (At the end before the drag back: a loaded machine may take longer
        # than the circle needs to get there.)
        pushed = circle_at_rest(browser, player, finger, -400)
        back = circle_after(browser, player, finger, 30)
        check("after a drag past the end, a short one back moves the circle at once",
              pushed is not None and back is not None and back > pushed + 6, "(%s -> %s)" % (pushed, back))
        wait_state(browser, "over", "the end of the run", 60)
        check("the crash vibrates", 150 in browser.run("return klVibrations"), str(browser.run("return klVibrations")))
        time.sleep(1)
        open_keyboard(browser, finger)
        compose(browser, "Max")
        press_enter(browser)
        web_support.wait("for the list to be stored", lambda: touch.stored_file(browser, "korva.bst"), 20)
        check("a name typed through composition is saved once",
              touch.stored_file(browser, "korva.bst").startswith(b"Max\r\n"),
              repr(touch.stored_file(browser, "korva.bst")[:12]))

        finger.tap(KEY["Enter"])  # the list's key, back to the intro
        wait_state(browser, "idle", "the intro")
        # The page's setting: no vibration.
        finger.tap("#vibration")
        browser.wait_for("document.getElementById('vibration').getAttribute('aria-pressed') === 'false'", 5,
                         "the vibration turned off")
        vibrations = len(browser.run("return klVibrations"))
        time.sleep(1)
        classic_run(browser, finger)
        check("with vibration turned off in the bar a crash does not vibrate, and the page remembers it",
              len(browser.run("return klVibrations")) == vibrations and
              browser.run("return localStorage.getItem('korvalinx-vibration')") == "off",
              str(browser.run("return klVibrations")))
        open_keyboard(browser, finger)
        player.type("Anna")
        press_enter(browser)
        web_support.wait("for the list to be stored again",
                         lambda: b"Anna\r\n" in touch.stored_file(browser, "korva.bst"), 20)
        names = touch.stored_file(browser, "korva.bst").split(b"\r\n")[0::2]
        check("a name typed letter by letter is saved, and the first one kept",
              b"Anna" in names and b"Max" in names, repr(names[:3]))
    finally:
        browser.close()


def main():
    return web_support.run_parts(sys.argv, korvalinx_run, classic_on_its_side)


if __name__ == "__main__":
    sys.exit(main())

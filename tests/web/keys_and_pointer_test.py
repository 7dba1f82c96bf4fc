# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys and the pointer on a desktop browser: after a click anywhere beside
the picture (the header, the text below it) the game still gets the keys;
during a run steered by the mouse the pointer is locked to the picture and
freed in the pause; the page says how the run is steered as it starts.

    keys_and_pointer_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import realtime_play_test as play  # noqa: E402
import web_support  # noqa: E402

LOCKS = """
window.klLocks = [];
var lock = Element.prototype.requestPointerLock;
Element.prototype.requestPointerLock = function() {
  klLocks.push('lock ' + this.id);
  return lock.apply(this, arguments);
};
var free = Document.prototype.exitPointerLock;
Document.prototype.exitPointerLock = function() {
  klLocks.push('free');
  return free.apply(this, arguments);
};
"""


def click(browser, selector):
    """A mouse click at the middle of what selector names, as a player's."""
    left, top, width, height = browser.rect(selector)
    for kind in ("mousePressed", "mouseReleased"):
        browser.cdp("Input.dispatchMouseEvent", type=kind, x=left + width / 2, y=top + height / 2, button="left",
                    clickCount=1)


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    server = web_support.Server(web_build)
    browser = web_support.Browser()
    player = web_support.Player(browser)
    check = web_support.Checks()
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=LOCKS)
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        play.wait_until("the menu", lambda v: play.highlighted_entry(v) == 0, player, 10)
        check("a keyboard and mouse leave the touch controls hidden", not browser.run("return klTouch.active"))
        for place, selector, entry in (("the header", "#bar h1", 1), ("the text below the picture", "#keys", 2)):
            click(browser, selector)
            player.press("Down")
            moved = play.wait_until("Down after a click on " + place, lambda v: play.highlighted_entry(v) == entry,
                                    player, 5)
            check("after a click on %s the game gets the keys" % place, play.highlighted_entry(moved) == entry)
        player.press("Up")
        player.press("Up")
        play.wait_until("the first entry", lambda v: play.highlighted_entry(v) == 0, player, 5)

        player.press("Enter")
        browser.wait_for("klPage.steering", 10, "the mouse to steer the run")
        time.sleep(0.3)
        locks = browser.run("return klLocks")
        check("the run steered by the mouse locks the pointer to the picture", "lock stage" in locks, str(locks))
        locked = browser.run("return document.pointerLockElement && document.pointerLockElement.id")
        hint = browser.run("return document.getElementById('hint').textContent")
        check("the page says that the mouse steers, and T the SHIFT keys", "mouse" in hint and "T" in hint, repr(hint))
        player.press("Space")
        browser.wait_for("!klPage.steering", 5, "the pause")
        time.sleep(0.3)
        check("the pause frees the pointer",
              not browser.run("return document.pointerLockElement") and
              (locked != "stage" or "free" in browser.run("return klLocks")), str(browser.run("return klLocks")))
        player.press("Space")
        browser.wait_for("klPage.steering", 5, "the end of the pause")
        time.sleep(0.3)
        check("the end of the pause locks it again", browser.run("return klLocks").count("lock stage") >= 2,
              str(browser.run("return klLocks")))
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        server.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

# SPDX-License-Identifier: GPL-3.0-or-later
"""The game pages on every screen: phones upright and on their side, a small
phone, tablets (touch, in Chromium's mobile emulation) and desktop windows.
At each, for both games: nothing is wider or taller than the screen or cut
off at its edge, korvalinx's two SHIFT zones are of one size, the picture is 4:3 and as large as the screen allows beside the
controls (which do not cover it), and a finger's targets are 44 px or more.
Then, on a phone, the failure's "Try again" answers a tap.

    layout_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

# name, width, height, device pixels per CSS pixel, touch, the picture's
# width (None: the largest 4:3 rectangle of the stage, which takes all the
# height but the bar's and the key line's).
SCREENS = [
    ("phone upright", 390, 844, 3, True, 390),
    ("phone on its side", 844, 390, 3, True, 520),
    ("small phone", 360, 640, 3, True, 360),
    ("smallest phone upright", 320, 568, 2, True, 320),
    # (Sides of three buttons abreast on a short screen.)
    ("smallest phone on its side", 568, 320, 2, True, 568 - 2 * 148),
    ("tablet upright", 768, 1024, 2, True, 768),
    ("tablet on its side", 1024, 768, 2, True, 1024 - 2 * 136),
    ("desktop", 1280, 800, 1, False, None),
    ("large desktop", 1920, 1080, 1, False, None),
]

MEASURE = r"""
function box(e) { var r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }
function shown(e) { var r = e.getBoundingClientRect(); return r.width > 0 && getComputedStyle(e).visibility !== 'hidden'; }
var all = function(selector) { return Array.prototype.slice.call(document.querySelectorAll(selector)).filter(shown); };
return {
  overflow: document.documentElement.scrollWidth - innerWidth,
  overflowDown: document.documentElement.scrollHeight - innerHeight,
  holds: all('.hold').map(box),
  cut: all('#bar > *, #touch button, #touch .hold').filter(function(e) {
    var r = e.getBoundingClientRect(), bar = document.getElementById('bar').getBoundingClientRect();
    var within = e.parentNode.id !== 'bar' ||
      r.left >= bar.left - 0.5 && r.right <= bar.right + 0.5 && r.bottom <= bar.bottom + 0.5;
    return !within || r.left < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5 ||
      e.scrollWidth > e.clientWidth + 1;
  }).map(function(e) { return e.id || e.dataset.key || e.tagName; }),
  picture: box(document.getElementById('screen')),
  stage: box(document.getElementById('stage')),
  pads: all('.pad').map(box),
  small: all('#touch button, #touch .hold, #bar a, #bar button').filter(function(e) {
    var r = e.getBoundingClientRect(); return r.width < 43.5 || r.height < 43.5;
  }).map(function(e) { return (e.id || e.dataset.key || e.className) + ' ' + Math.round(e.getBoundingClientRect().width) + 'x' + Math.round(e.getBoundingClientRect().height); }),
  touch: klTouch.active,
};
"""


def overlaps(a, b):
    return a[0] < b[0] + b[2] - 1 and b[0] < a[0] + a[2] - 1 and a[1] < b[1] + b[3] - 1 and b[1] < a[1] + a[3] - 1


def laid_out(browser, width, height):
    """The page's measures once the picture has been laid out for the screen
    (the program does that at its next picture after the resize)."""
    last = [None]

    def settled():
        now = browser.run(MEASURE)
        stage, picture = now["stage"], now["picture"]
        fits = (abs(picture[2] - stage[2]) < 2 or abs(picture[3] - stage[3]) < 2) and \
            picture[2] <= stage[2] + 1 and picture[3] <= stage[3] + 1
        same = now == last[0]
        last[0] = now
        return now if fits and same and browser.run("return innerWidth") == width else None
    return web_support.wait("for the picture laid out at %dx%d" % (width, height), settled, 10, 0.2)


def check_screen(browser, check, program, screen):
    name, width, height, ratio, touch, picture_width = screen
    browser.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                mobile=touch)
    m = laid_out(browser, width, height)
    what = "%s, %s (%dx%d)" % (program, name, width, height)
    picture, stage = m["picture"], m["stage"]
    check(what + ": nothing wider or taller than the screen, nothing cut off",
          m["overflow"] <= 0 and m["overflowDown"] <= 0 and not m["cut"],
          "(%s px too wide, %s px too tall, cut: %s)" % (m["overflow"], m["overflowDown"], m["cut"]))
    check(what + ": the picture is 4:3", abs(picture[2] * 3 - picture[3] * 4) < 8, str(picture))
    if picture_width:
        check(what + ": the picture is as large as the screen allows beside the controls",
              abs(picture[2] - picture_width) < 2, "(%s wide, %s expected)" % (picture[2], picture_width))
    else:
        check(what + ": the picture takes the stage's height, the stage nearly all the screen's",
              abs(picture[3] - stage[3]) < 2 and stage[3] > height - 90, "(picture %s, stage %s)" % (picture, stage))
    if touch:
        check(what + ": the touch controls show and do not cover the picture",
              m["touch"] and len(m["pads"]) == 2 and not any(overlaps(p, picture) for p in m["pads"]),
              "(picture %s, pads %s)" % (picture, m["pads"]))
        check(what + ": every target is big enough for a finger", not m["small"], str(m["small"]))
        if width > height:
            check(what + ": the picture in the middle, the sides alike", len(m["pads"]) == 2 and
                  abs(m["pads"][0][2] - m["pads"][1][2]) < 2, "(pads %s)" % m["pads"])
        if program == "korvalinx":
            holds = m["holds"]
            check(what + ": the two SHIFT zones of one size", len(holds) == 2 and
                  abs(holds[0][2] - holds[1][2]) < 1 and abs(holds[0][3] - holds[1][3]) < 1, "(%s)" % holds)


def retry_by_tap(server, check):
    """A touch on the picture steers; one on "Try again" above it must still
    be a tap."""
    server.faults["korvalinx.wasm"] = 404
    browser = web_support.Browser(mobile=(390, 844))
    try:
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'failed'", 30, "the missing file to be told")
        browser.run("window.klBeforeRetry = true")
        server.faults.clear()
        web_support.Finger(browser).tap("#retry")
        browser.wait_for("!window.klBeforeRetry && window.klPage && klPage.state === 'running'", 30,
                         "the tap on Try again to start the game")
        check("on a phone, a tap on Try again starts the game once the fault is gone", True)
    finally:
        server.faults.clear()
        browser.close()


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    server = web_support.Server(web_build)
    check = web_support.Checks()
    try:
        for touch in (True, False):
            browser = web_support.Browser(mobile=(390, 844) if touch else None)
            try:
                for program in ("korvalinx", "korvalinx-classic"):
                    browser.open(server.url + program + ".html")
                    browser.wait_for("klPage.state === 'running'", 30, "the first picture of " + program)
                    for screen in SCREENS:
                        if screen[4] == touch:
                            check_screen(browser, check, program, screen)
            finally:
                browser.close()
        retry_by_tap(server, check)
    except AssertionError as error:
        check(str(error), False)
    finally:
        server.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

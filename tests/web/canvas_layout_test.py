# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's canvas is the picture rectangle in device pixels, so that the
browser shows it as drawn, unscaled: at each size and pixel ratio of the
window (the ratio changed as a phone's or a zoomed page's would be), once
the stage has changed the canvas has the 4:3 rectangle's size times the
ratio, its CSS size is exactly that many device pixels, its corner sits on
a device pixel, and it shows the whole menu again (the new canvas starts
empty), as the desktop draws it.

    canvas_layout_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

LAYOUT = """
var c = document.getElementById('screen'), r = c.getBoundingClientRect();
var s = document.getElementById('stage').getBoundingClientRect();
return {canvas: [c.width, c.height], css: [r.left, r.top, r.width, r.height], ratio: window.devicePixelRatio,
        stage: [s.width, s.height]};
"""

# Window sizes and pixel ratios: a desktop's, a high-density screen's, a
# fractional ratio (a zoomed page), a portrait one.
SIZES = [(1280, 1000, 1), (900, 700, 2), (1000, 760, 1.25), (420, 800, 3)]


def fits(layout):
    """What is wrong with the canvas's layout, or None. CSS lengths are kept
    to 1/64 pixel."""
    ratio = layout["ratio"]
    grain = ratio / 64 + 0.001
    stage_w, stage_h = layout["stage"]
    canvas_w, canvas_h = layout["canvas"]
    left, top, css_w, css_h = layout["css"]
    if abs(css_w * ratio - canvas_w) > grain or abs(css_h * ratio - canvas_h) > grain:
        return "canvas %dx%d shown at %.3fx%.3f CSS pixels" % (canvas_w, canvas_h, css_w, css_h)
    for at in (left, top):
        if abs(at * ratio - round(at * ratio)) > grain:
            return "corner at %.3f, %.3f CSS pixels, between device pixels" % (left, top)
    # The largest 4:3 rectangle of the stage.
    if css_w > stage_w + 1 or css_h > stage_h + 1 or min(stage_w - css_w, stage_h - css_h) > 1.5 or \
            abs(css_w * 3 - css_h * 4) > 4:
        return "%.1fx%.1f CSS pixels in a stage of %.1fx%.1f" % (css_w, css_h, stage_w, stage_h)
    return None


def shows_menu(view):
    """The white label of the first entry ("Spiel starten") and the lit title."""
    label = view.count(lambda c: min(c) >= 225, 112, 72, 184, 80)
    title = view.count(lambda c: max(c) > 100, 20, 8, 300, 56)
    return label > 30 and title > 2000


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    server = web_support.Server(web_build)
    browser = web_support.Browser(1280, 1000)
    player = web_support.Player(browser)
    check = web_support.Checks()
    try:
        browser.open(server.url + "korvalinx.html")
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        for width, height, ratio in SIZES:
            what = "%dx%d at ratio %s" % (width, height, ratio)
            browser.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                        deviceScaleFactor=ratio, mobile=False)
            try:
                layout = web_support.wait("for the canvas of " + what,
                                          lambda: (lambda l: l if fits(l) is None else None)(browser.run(LAYOUT)),
                                          10)
                check("the canvas of %s is the picture rectangle in device pixels" % what, True)
            except AssertionError:
                layout = browser.run(LAYOUT)
                check("the canvas of %s is the picture rectangle in device pixels" % what, False, fits(layout))
            try:
                web_support.wait("for the menu in " + what, lambda: shows_menu(player.picture()), 10, 0.2)
                check("the whole menu shows again in " + what, True)
            except AssertionError as error:
                check("the whole menu shows again in " + what, False, str(error))
        check("the page reports no trouble", not browser.run("return klPage.messages"),
              str(browser.run("return klPage.messages")))
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        server.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

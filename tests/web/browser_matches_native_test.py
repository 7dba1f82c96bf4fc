# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser runs the same game: each headless script of cases/ is played
natively (--headless) and in Chromium (the page with ?script=URL), and both
must end with the same exit status and write the same files — shots equal
pixel for pixel and palette entry for palette entry once decoded, tone logs
and cell dumps byte for byte, tables byte for byte.

    browser_matches_native.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

# Files that are there before the run, not written by it.
GIVEN = {"script.txt", "korvalin.ttl"}


def program_of(case):
    return "korvalinx-classic" if case.startswith("classic_") else "korvalinx"


def run_native(executable, title_picture, script, folder):
    os.makedirs(folder)
    shutil.copy(script, os.path.join(folder, "script.txt"))
    if os.path.basename(executable) == "korvalinx":
        shutil.copy(title_picture, folder)
    done = subprocess.run([executable, "--headless", "script.txt"], cwd=folder, capture_output=True, timeout=300)
    files = {}
    for name in sorted(os.listdir(folder)):
        if name not in GIVEN:
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
    return done.returncode, files


def run_browser(browser, server, program, case):
    browser.open(server.url + program + ".html?script=/cases/" + case + ".txt")
    browser.wait_for("window.klPage && klPage.state === 'ended'", 240, "the end of " + case)
    status = browser.run("return klPage.exitStatus")
    files = {}
    for name in sorted(browser.run("return klPage.files()")):
        if name not in GIVEN:
            files[name] = browser.read_file(name)
    return status, files, browser.run("return klPage.messages")


def differences(name, native, web, other="in the browser"):
    if not name.endswith(".png"):
        return [] if native == web else ["%s differs (%d bytes natively, %d %s)" % (name, len(native), len(web), other)]
    a, b = web_support.read_png(native), web_support.read_png(web)
    found = []
    if (a.width, a.height, a.colour_type) != (b.width, b.height, b.colour_type):
        return ["%s: %dx%d type %d natively, %dx%d type %d %s" %
                (name, a.width, a.height, a.colour_type, b.width, b.height, b.colour_type, other)]
    if a.palette != b.palette:
        found.append("%s: the palettes differ" % name)
    wrong = [(x, y) for y in range(a.height) for x in range(a.width) if a.pixels[y][x] != b.pixels[y][x]]
    if wrong:
        found.append("%s: %d pixels differ, the first at %s" % (name, len(wrong), wrong[0]))
    return found


def main():
    web_build, korvalinx, classic, title_picture, cases_dir = sys.argv[1:6]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    cases = sorted(name[:-4] for name in os.listdir(cases_dir) if name.endswith(".txt"))
    executables = {"korvalinx": korvalinx, "korvalinx-classic": classic}
    work = tempfile.mkdtemp(prefix="kl-web-compare-")
    server = web_support.Server(web_build, cases_dir)
    browser = web_support.Browser()
    failures = []
    try:
        for case in cases:
            program = program_of(case)
            script = os.path.join(cases_dir, case + ".txt")
            native_status, native_files = run_native(executables[program], title_picture, script,
                                                     os.path.join(work, case))
            web_status, web_files, messages = run_browser(browser, server, program, case)
            problems = []
            if native_status != web_status:
                problems.append("exit status %s natively, %s in the browser (%s)" % (native_status, web_status, messages))
            if sorted(native_files) != sorted(web_files):
                problems.append("files %s natively, %s in the browser" % (sorted(native_files), sorted(web_files)))
            if not native_files:
                problems.append("the script wrote nothing")
            for name in sorted(set(native_files) & set(web_files)):
                problems += differences(name, native_files[name], web_files[name])
            print("%s %s: %d files compared" % ("FAIL" if problems else "ok  ", case, len(native_files)))
            for problem in problems:
                print("    " + problem)
            if problems:
                failures.append(case)
    finally:
        browser.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (len(cases) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

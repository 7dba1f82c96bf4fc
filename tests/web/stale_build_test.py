# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser tests refuse a web build older than the sources it is made
of, with a line that names the command bringing it up to date: a source of
the programs changed after they were linked, or a page file that differs
from its copy. Sources that the web build does not use, and the service
worker (stamped as it is copied), do not count. Checked on a small tree of
sources and a build made beside it, without a browser.

    stale_build_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

PROGRAMS = ("korvalinx.js", "korvalinx.wasm", "korvalinx-classic.js", "korvalinx-classic.wasm")
SOURCES = ("korvalinx/play/ball.cpp", "common/tone.h", "host/web/runtime.js", "host/pc/machine.cpp",
           "host/sdl/sdl_window.cpp", "host/windows/folder.cpp", "tools/icon/make_icon.cpp", "bench/run.sh")
PAGE = ("page.js", "korvalinx.html", "service_worker.js")


def write(path, text, at):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.utime(path, (at, at))


def make_tree(root):
    """Sources written at t = 1000, the build linked at t = 2000."""
    source, build = os.path.join(root, "source"), os.path.join(root, "build")
    for name in SOURCES:
        write(os.path.join(source, name), "// " + name, 1000)
    for name in PAGE:
        write(os.path.join(source, web_support.PAGE_DIR, name), "page " + name, 1000)
        write(os.path.join(build, name), "page " + name + (" stamped" if name == "service_worker.js" else ""), 2000)
    for name in PROGRAMS:
        write(os.path.join(build, name), "linked", 2000)
    # A page file that the build fills in.
    write(os.path.join(source, web_support.PAGE_DIR, "index.html"), "Korva Linx @PROJECT_VERSION@ · @HOME@\n", 1000)
    write(os.path.join(build, "index.html"), "Korva Linx 1.0.0 · https://example.org\n", 2000)
    return source, build


# (what, change to the fresh tree, what the reason must name or None)
CASES = [
    ("a build linked after every source is up to date", lambda s, b: None, None),
    ("a game's source edited after the link", lambda s, b: os.utime(os.path.join(s, "korvalinx/play/ball.cpp"), (3000, 3000)),
     "korvalinx/play/ball.cpp changed"),
    ("a header of the shared code edited", lambda s, b: os.utime(os.path.join(s, "common/tone.h"), (3000, 3000)),
     "common/tone.h changed"),
    ("the page's runtime edited", lambda s, b: os.utime(os.path.join(s, "host/web/runtime.js"), (3000, 3000)),
     "host/web/runtime.js changed"),
    ("the icon's tool edited", lambda s, b: os.utime(os.path.join(s, "tools/icon/make_icon.cpp"), (3000, 3000)),
     "tools/icon/make_icon.cpp changed"),
    ("one program linked before the edit", lambda s, b: os.utime(os.path.join(b, "korvalinx-classic.wasm"), (500, 500)),
     "changed after the programs were linked"),
    ("the desktop's window code edited", lambda s, b: os.utime(os.path.join(s, "host/sdl/sdl_window.cpp"), (3000, 3000)),
     None),
    ("the Windows code edited", lambda s, b: os.utime(os.path.join(s, "host/windows/folder.cpp"), (3000, 3000)), None),
    ("a benchmark edited", lambda s, b: os.utime(os.path.join(s, "bench/run.sh"), (3000, 3000)), None),
    ("a page file edited and not copied", lambda s, b: write(os.path.join(s, web_support.PAGE_DIR, "page.js"), "new", 1000),
     "host/web/page/page.js differs"),
    ("a page file touched without a change", lambda s, b: os.utime(os.path.join(s, web_support.PAGE_DIR, "page.js"),
                                                                   (3000, 3000)), None),
    ("a new page file not in the build", lambda s, b: write(os.path.join(s, web_support.PAGE_DIR, "extra.css"), "x", 1000),
     "host/web/page/extra.css is not in the build"),
    ("a page file filled in by the build, its text as it is", lambda s, b: None, None),
    ("a page file filled in by the build, its text edited since",
     lambda s, b: write(os.path.join(s, web_support.PAGE_DIR, "index.html"), "Korva Linx @PROJECT_VERSION@!\n", 1000),
     "host/web/page/index.html differs"),
    ("a program missing", lambda s, b: os.remove(os.path.join(b, "korvalinx.wasm")), "korvalinx.wasm is missing"),
]


def main():
    check = web_support.Checks()
    for what, change, expected in CASES:
        root = tempfile.mkdtemp(prefix="kl-stale-")
        try:
            source, build = make_tree(root)
            change(source, build)
            reason = web_support.stale_web_build(build, source)
            ok = reason is None if expected is None else reason is not None and expected in reason
            check(what + (": up to date" if expected is None else ": refused"), ok, "(%s)" % reason)
        finally:
            shutil.rmtree(root, ignore_errors=True)

    # The test's own refusal: status 1 and one line naming the command.
    root = tempfile.mkdtemp(prefix="kl-stale-")
    try:
        source, build = make_tree(root)
        os.utime(os.path.join(source, "korvalinx/play/ball.cpp"), (3000, 3000))
        run = subprocess.run([sys.executable, "-c", "import sys; sys.path.insert(0, sys.argv[1]); import web_support;"
                              "web_support.require_web_build(sys.argv[3], source_dir=sys.argv[2])",
                              os.path.dirname(os.path.abspath(__file__)), source, build],
                             capture_output=True, text=True, timeout=60)
        lines = run.stdout.splitlines()
        check("a stale build fails the test with one line naming make web-build",
              run.returncode == 1 and len(lines) == 1 and "make web-build" in lines[0] and "ball.cpp" in lines[0],
              "(status %d: %r)" % (run.returncode, run.stdout))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows edition under Wine plays the same game as the native build:
each headless script is played by both, and both must end with the same exit
status and write the same files — shots equal pixel for pixel and palette
entry for palette entry, tone logs, cell dumps and tables byte for byte.
The runs of a game that save a table are played twice in one folder, so
that the second save replaces an existing table (the table then holds both
names, as natively); one title picture holds
the bytes 0D 0A 1A; one script and its shot have names beyond ASCII; one
script comes through standard input ("-"), and a pipe that stays silent
ends the run after 5 s with the same message as natively.

    windows_matches_native_test.py NATIVE_BUILD WINE_RUN WINDOWS_BUILD CASES_DIR...
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "web"))
from browser_matches_native_test import differences  # noqa: E402
import web_support  # noqa: E402

# Played twice in one folder: the second name is saved over the first table.
TWICE = {"korvalinx_run", "classic_run"}
UMLAUT_SCRIPT = "skript-\u00e4.txt"


def program_of(case):
    return "korvalinx-classic" if case.startswith("classic_") else "korvalinx"


def script_name(case):
    return UMLAUT_SCRIPT if case == "korvalinx_umlaut" else "script.txt"


def title_with_line_end_bytes():
    """A title picture (marker FD, 7 header bytes) whose pixels repeat
    0D 0A 1A among ordinary colours."""
    pixels = bytes([0x0D, 0x0A, 0x1A, 0x0F, 0x0D, 0x0D, 0x0A, 0x2C]) * 2000
    return bytes([0xFD, 0, 0xA0, 0, 0, len(pixels) & 0xFF, len(pixels) >> 8]) + pixels


def prepare(folder, case, script, title_picture):
    os.makedirs(folder)
    shutil.copy(script, os.path.join(folder, script_name(case)))
    if program_of(case) == "korvalinx":
        if case == "korvalinx_title_bytes":
            with open(os.path.join(folder, "korvalin.ttl"), "wb") as f:
                f.write(title_with_line_end_bytes())
        else:
            shutil.copy(title_picture, folder)


def play(command, case, folder, stdin_script=None):
    """Plays the case in folder (twice for TWICE); returns the exit status
    and the files the runs wrote."""
    given = set(os.listdir(folder))
    status = None
    for _ in range(2 if case in TWICE else 1):
        if stdin_script is not None:
            with open(stdin_script, "rb") as script:
                done = subprocess.run(command + ["--headless", "-"], cwd=folder, stdin=script,
                                      capture_output=True, timeout=240)
        else:
            done = subprocess.run(command + ["--headless", script_name(case)], cwd=folder,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
        status = done.returncode
        if status != 0:
            print("    %s: %s" % (" ".join(command), done.stderr.decode(errors="replace").strip()))
            break
    files = {}
    # The folder's save lock: on Windows every folder a game saves in keeps it.
    for name in sorted(os.listdir(folder)):
        if name not in given and name != ".korvalinx.lock":
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
    return status, files


def compare(check, what, native, windows):
    (native_status, native_files), (windows_status, windows_files) = native, windows
    problems = []
    if native_status != windows_status:
        problems.append("exit status %s natively, %s under Wine" % (native_status, windows_status))
    if sorted(native_files) != sorted(windows_files):
        problems.append("files %s natively, %s under Wine" % (sorted(native_files), sorted(windows_files)))
    if not native_files:
        problems.append("the script wrote nothing")
    for name in sorted(set(native_files) & set(windows_files)):
        problems += differences(name, native_files[name], windows_files[name], "under Wine")
    check(what, not problems, "(%d files)" % len(native_files) + "".join("\n    " + p for p in problems))


def silent_pipe(check, command, native_command, folder):
    """A pipe whose writer stays silent (and open) ends the run after 5 s."""
    results = []
    for cmd in (native_command, command):
        started = time.monotonic()
        program = subprocess.Popen(cmd + ["--headless", "-"], cwd=folder, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # The writer's end stays open until the program has ended.
        try:
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        seconds = time.monotonic() - started
        program.stdin.close()
        results.append((program.returncode, program.stderr.read().strip(), seconds))
        program.stderr.close()
    (native_status, native_error, _), (status, error, seconds) = results
    check("a silent pipe ends the run after 5 s under Wine",
          status == native_status == 2 and error == native_error and 4.5 < seconds < 30,
          "(status %s, %.1f s, %r; natively %s, %r)" % (status, seconds, error, native_status, native_error))


def main():
    native_build, wine_run, windows_build = sys.argv[1:4]
    cases_dirs = sys.argv[4:]
    title_picture = os.path.join(native_build, "play", "korvalin.ttl")
    native = {p: [os.path.join(native_build, p)] for p in ("korvalinx", "korvalinx-classic")}
    if not all(os.path.exists(c[0]) for c in native.values()):
        web_support.skip("no native build in %s" % native_build)
    windows = {p: [wine_run, os.path.join(windows_build, p + ".exe")] for p in native}
    check = web_support.Checks()
    work = tempfile.mkdtemp(prefix="kl-windows-compare-")
    try:
        cases = sorted((name[:-4], os.path.join(d, name)) for d in cases_dirs
                       for name in os.listdir(d) if name.endswith(".txt"))
        for case, script in cases:
            program = program_of(case)
            results = []
            for side, commands in (("native", native), ("windows", windows)):
                folder = os.path.join(work, side, case)
                prepare(folder, case, script, title_picture)
                results.append(play(commands[program], case, folder))
            compare(check, case, *results)
        # The menu script once more, through standard input.
        menu = dict(cases).get("korvalinx_menu")
        if menu:
            results = []
            for side, commands in (("native", native), ("windows", windows)):
                folder = os.path.join(work, side, "stdin")
                prepare(folder, "stdin", menu, title_picture)
                results.append(play(commands["korvalinx"], "stdin", folder, stdin_script=menu))
            compare(check, "korvalinx_menu from standard input", *results)
        folder = os.path.join(work, "silent")
        os.makedirs(folder)
        silent_pipe(check, windows["korvalinx"], native["korvalinx"], folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

# SPDX-License-Identifier: GPL-3.0-or-later
"""What the Windows build ships, as a Windows packager looks at it:

    package_test.py imports OBJDUMP EXE...
        every DLL each program imports is one that every Windows has (the
        list below); a DLL beyond it (zlib1.dll, libwinpthread-1.dll, ...)
        is missing on a bare Windows, and the program would not start
    package_test.py versions VERSION QUAD COPYRIGHT SETUP EXE...
        the version information of the installer and the programs holds the
        whole version (QUAD in the fixed fields, VERSION in the texts) and
        the copyright line; each program's manifest names QUAD and the UTF-8
        code page; the installer's manifest makes it DPI-aware
    package_test.py contents ZIP
        the ZIP holds one folder with the programs, the title picture, a
        Windows README.txt (CR LF, ASCII) and LICENCES.txt
    package_test.py licences LICENCES.TXT BUILD_DIR MAP...
        every library the programs' link maps name has its section in
        LICENCES.txt (winpthreads too)
"""

import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

# DLLs that come with every 64-bit Windows from 7 on, and may be imported.
WINDOWS_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "version.dll", "winmm.dll",
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def finish():
    if failures:
        sys.exit(1)
    print("PASS")


# --- imports -------------------------------------------------------------------

def imported_dlls(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    return re.findall(r"DLL Name: (\S+)", out)


def check_imports(objdump, exes):
    for exe in exes:
        dlls = imported_dlls(objdump, exe)
        if not dlls:
            fail("%s: objdump shows no imports at all" % exe)
        foreign = [dll for dll in dlls if dll.lower() not in WINDOWS_DLLS]
        if foreign:
            fail("%s imports %s, which Windows does not have" % (exe, ", ".join(foreign)))
        else:
            print("%s imports only Windows' own: %s" % (exe, " ".join(dlls)))


# --- version information and manifests ---------------------------------------

def align4(offset):
    return (offset + 3) & ~3


def version_block(data, offset):
    """One node of a VS_VERSIONINFO tree: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = align4(key_end + 2)
    size = value_length * 2 if kind == 1 else value_length
    value = data[position:position + size]
    if kind == 1:
        value = value.decode("utf-16-le").rstrip("\0")
    position = align4(position + size)
    children = []
    while position < end:
        child = version_block(data, position)
        children.append(child)
        position = align4(child[3])
    return key, value, children, end


def version_information(path):
    """(fixed file version, fixed product version, {string key: value})."""
    with open(path, "rb") as f:
        data = f.read()
    start = data.find("VS_VERSION_INFO".encode("utf-16-le"))
    if start < 6:
        return None
    key, fixed, children, _ = version_block(data, start - 6)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    if signature != 0xFEEF04BD:
        return None

    def quad(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[2]:
                for entry in table[2]:
                    strings[entry[0]] = entry[1]
    return quad(file_ms, file_ls), quad(product_ms, product_ls), strings


def manifest_of(path):
    with open(path, "rb") as f:
        data = f.read()
    start = data.find(b"<assembly")
    end = data.find(b"</assembly>", start)
    if start < 0 or end < 0:
        return None
    return ElementTree.fromstring(data[start:end + len(b"</assembly>")])


def local_name(element):
    return element.tag.rsplit("}", 1)[-1]


def manifest_setting(manifest, name):
    for element in manifest.iter():
        if local_name(element) == name:
            return (element.text or "").strip()
    return None


def check_versions(version, quad, copyright_line, setup, exes):
    for path in [setup] + exes:
        info = version_information(path)
        if info is None:
            fail("%s has no version information" % path)
            continue
        file_version, product_version, strings = info
        if file_version != quad or product_version != quad:
            fail("%s: the fixed version is %s (product %s), not %s" % (path, file_version, product_version, quad))
        for key in ("FileVersion", "ProductVersion"):
            if strings.get(key) != version:
                fail("%s: %s is '%s', not '%s'" % (path, key, strings.get(key), version))
        if strings.get("LegalCopyright") != copyright_line:
            fail("%s: LegalCopyright is '%s', not '%s'" % (path, strings.get("LegalCopyright"), copyright_line))
        print("%s: version %s (%s), '%s'" % (path, file_version, strings.get("FileVersion"),
                                              strings.get("LegalCopyright")))
    for path in exes:
        manifest = manifest_of(path)
        if manifest is None:
            fail("%s has no manifest" % path)
            continue
        identity = [e for e in manifest.iter() if local_name(e) == "assemblyIdentity"]
        if not identity or identity[0].get("version") != quad:
            fail("%s: the manifest's assemblyIdentity has version %s, not %s"
                 % (path, identity[0].get("version") if identity else None, quad))
        if manifest_setting(manifest, "activeCodePage") != "UTF-8":
            fail("%s: the manifest asks for no UTF-8 code page" % path)
    manifest = manifest_of(setup)
    if manifest is None or (manifest_setting(manifest, "dpiAware") or "").lower() != "true":
        fail("%s: the installer's manifest does not make it DPI-aware" % setup)
    else:
        print("%s is DPI-aware" % setup)


# --- the ZIP -------------------------------------------------------------------

SHIPPED = ["korvalinx.exe", "korvalinx-classic.exe", "korvalin.ttl", "README.txt", "LICENCES.txt"]


def check_contents(zip_path):
    with zipfile.ZipFile(zip_path) as archive:
        names = [name for name in archive.namelist() if not name.endswith("/")]
        folders = {name.split("/", 1)[0] for name in names}
        if len(folders) != 1 or any("/" not in name for name in names):
            fail("the ZIP does not hold one folder: %s" % names)
            return
        folder = folders.pop()
        files = sorted(name.split("/", 1)[1] for name in names)
        if files != sorted(SHIPPED):
            fail("the ZIP holds %s, not %s" % (files, sorted(SHIPPED)))
        readme = archive.read(folder + "/README.txt") if folder + "/README.txt" in names else b""
    print("%s: %s/ with %s" % (zip_path, folder, " ".join(files)))
    if b"\n" not in readme or readme.count(b"\n") != readme.count(b"\r\n") or readme.count(b"\r") != readme.count(b"\n"):
        fail("README.txt does not end every line with CR LF")
    if not readme.endswith(b"\r\n"):
        fail("README.txt does not end with a line end")
    if any(byte >= 0x80 for byte in readme):
        fail("README.txt holds bytes beyond ASCII, which Notepad of old Windows shows wrongly")
    text = readme.decode("ascii", errors="replace")
    # What a Windows player needs to find in it.
    for needed in ("%APPDATA%\\korvalinx", "settings.conf", "korvalin.bst", "korva.bst", "Uninstall", "F11",
                   "SHIFT"):
        if needed not in text:
            fail("README.txt does not mention %s" % needed)
    for linux in ("make play", "~/.config", ".png", "apt-get"):
        if linux in text:
            fail("README.txt speaks of %s, which is not for Windows" % linux)


# --- the licences ---------------------------------------------------------------

# Where a library of the link comes from, and the section of LICENCES.txt
# that must cover it (a name in its heading's title); None: Windows' own
# import library, or the project's own code (its notice opens the file).
def licence_of(path, build_dir):
    name = path.rsplit("/", 1)[-1]
    if not path.startswith("/") or path.startswith(build_dir + "/"):
        if "/deps/prefix/lib/" in "/" + path:
            return {"libSDL2.a": "SDL2", "libSDL2main.a": "SDL2"}.get(name) or \
                ("libpng" if name.startswith("libpng") else "unknown")
        return None
    if path.startswith("/usr/lib/gcc/x86_64-w64-mingw32/"):
        return "GCC's run-time libraries" if name in ("libstdc++.a", "libgcc.a", "libgcc_eh.a", "crtbegin.o", "crtend.o") \
            else "unknown"
    if "/x86_64-w64-mingw32/lib/" in path:
        if name == "libz.a":
            return "zlib"
        if name in ("libwinpthread.a", "libpthread.a"):
            return "winpthreads"
        dll = re.match(r"lib(\w+)\.a$", name)
        if dll and dll.group(1).lower() + ".dll" in WINDOWS_DLLS and dll.group(1) != "msvcrt":
            return None
        return "MinGW-w64"
    return "unknown"


def linked_files(map_path):
    """The archives the link took members from, and the objects it loaded."""
    files = set()
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            member = re.match(r"(\S+?\.a)\(", line)
            loaded = re.match(r"LOAD (\S+\.o)$", line.strip())
            if member:
                files.add(member.group(1))
            elif loaded:
                files.add(loaded.group(1))
    return files


def normal_path(path):
    parts = []
    for part in path.split("/"):
        if part == ".." and parts and parts[-1] not in ("", ".."):
            parts.pop()
        elif part != ".":
            parts.append(part)
    return "/".join(parts)


def sections(licences_path):
    """The headings of LICENCES.txt: the one or two lines after a rule line
    and before a blank one."""
    with open(licences_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    headings = []
    for k, line in enumerate(lines):
        if re.fullmatch(r"=+", line):
            paragraph = []
            for following in lines[k + 1:]:
                if following.strip():
                    paragraph.append(following.strip())
                elif paragraph:
                    break
            if 0 < len(paragraph) <= 2:
                headings.append(" ".join(paragraph))
    return headings


def check_licences(licences_path, build_dir, maps):
    headings = sections(licences_path)
    needed = {}
    for map_path in maps:
        for path in linked_files(map_path):
            licence = licence_of(normal_path(path), build_dir)
            if licence == "unknown":
                fail("%s: %s is linked in, and it is not known whose it is" % (map_path, path))
            elif licence is not None:
                needed.setdefault(licence, set()).add(normal_path(path).rsplit("/", 1)[-1])
    for licence, files in sorted(needed.items()):
        # The name in the heading's title, before what it adds in brackets.
        covering = [h for h in headings if licence in h.split("(", 1)[0]]
        if covering:
            print("%s (%s): '%s'" % (licence, " ".join(sorted(files)), covering[0]))
        else:
            fail("LICENCES.txt has no section for %s, which the programs hold (%s)" % (licence, " ".join(sorted(files))))
    for expected in ("SDL2", "libpng", "zlib", "winpthreads", "MinGW-w64", "GCC's run-time libraries"):
        if expected not in needed:
            fail("the link maps show no %s: are they the programs' maps?" % expected)


def main(argv):
    command = argv[1]
    if command == "imports":
        check_imports(argv[2], argv[3:])
    elif command == "versions":
        check_versions(argv[2], argv[3], argv[4], argv[5], argv[6:])
    elif command == "contents":
        check_contents(argv[2])
    elif command == "licences":
        check_licences(argv[2], argv[3].rstrip("/"), argv[4:])
    else:
        sys.exit("unknown check " + command)
    finish()


if __name__ == "__main__":
    main(sys.argv)

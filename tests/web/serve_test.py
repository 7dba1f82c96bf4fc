# SPDX-License-Identifier: GPL-3.0-or-later
"""`make serve`'s server: each file of the page gzip-compressed for a browser
that accepts it (and as it is for one that does not), with its right type;
on 127.0.0.1 unless asked for every address, and it prints where.

    serve_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import gzip
import os
import subprocess
import sys
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

SERVER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "tools", "serve-web.py")
TYPES = {"korvalinx.wasm": "application/wasm", "korvalinx.js": "text/javascript",
         "index.html": "text/html; charset=utf-8", "page.css": "text/css",
         "manifest.webmanifest": "application/manifest+json", "service_worker.js": "text/javascript"}


def start(web_build, host):
    """The server on a port of its own: the process, its first address as
    printed, the port, and what listens on it."""
    server = subprocess.Popen([sys.executable, SERVER, web_build, "0"] + ([host] if host else []),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = [server.stdout.readline() for _ in range(2)]
    url = lines[1].strip()
    port = int(url.rsplit(":", 1)[1].strip("/"))
    listening = subprocess.run(["ss", "-ltnH", "sport = :%d" % port], capture_output=True, text=True).stdout
    return server, url, port, listening


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    check = web_support.Checks()
    server, url, port, listening = start(web_build, None)
    modified = None
    try:
        check("by default it serves localhost only, and says so",
              url == "http://localhost:%d/" % port and "127.0.0.1:%d" % port in listening, listening)
        for name, kind in TYPES.items():
            with open(os.path.join(web_build, name), "rb") as f:
                body = f.read()
            request = urllib.request.Request(url + name, headers={"Accept-Encoding": "gzip"})
            with urllib.request.urlopen(request) as answer:
                got, encoding, content_type = answer.read(), answer.headers.get("Content-Encoding"), \
                    answer.headers.get("Content-Type")
                modified = answer.headers.get("Last-Modified") if name == "korvalinx.wasm" else modified
            check(name + " comes gzip-compressed as " + kind,
                  encoding == "gzip" and content_type == kind and gzip.decompress(got) == body,
                  "(%s, %s, %d of %d bytes)" % (encoding, content_type, len(got), len(body)))
        request = urllib.request.Request(url + "korvalinx.wasm", headers={
            "Accept-Encoding": "gzip", "If-Modified-Since": modified})
        try:
            urllib.request.urlopen(request)
            status = 200
        except urllib.error.HTTPError as error:
            status = error.code
        check("a file asked for again unchanged is not sent again", status == 304, str(status))
        with urllib.request.urlopen(url + "korvalinx.wasm") as answer:
            check("and as it is to a client that does not accept gzip",
                  answer.headers.get("Content-Encoding") is None and len(answer.read()) ==
                  os.path.getsize(os.path.join(web_build, "korvalinx.wasm")))
    finally:
        server.kill()
        server.wait()
    server, url, port, listening = start(web_build, "0.0.0.0")
    server.kill()
    server.wait()
    check("HOST=0.0.0.0 serves every address", "0.0.0.0:%d" % port in listening or "*:%d" % port in listening,
          listening)
    return check.status()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves the web build for `make serve`: serve-web.py BUILD_WEB [PORT] [HOST].

Files go out gzip-compressed to browsers that accept it, with their right
types. HOST is 127.0.0.1 unless given; 0.0.0.0 serves every address of the
machine, so that a phone on the same network can play (the addresses are
printed)."""

import email.utils
import functools
import gzip
import http.server
import io
import os
import socket
import sys

folder = sys.argv[1]
port = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else 8080
host = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else "127.0.0.1"

# Already compressed: sent as they are.
STORED = {".png", ".gz"}


class Handler(http.server.SimpleHTTPRequestHandler):
    # Browsers compile .wasm while it loads only when it comes as application/wasm.
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json", ".css": "text/css",
                             ".html": "text/html; charset=utf-8"})
    compressed = {}  # path: (modification time, bytes)

    def send_head(self):
        path = self.translate_path(self.path)
        if (os.path.isdir(path) or os.path.splitext(path)[1] in STORED or
                "gzip" not in self.headers.get("Accept-Encoding", "")):
            return super().send_head()
        try:
            stat = os.stat(path)
        except OSError:
            return super().send_head()
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    # The worker asks again for what the page has just loaded.
                    self.send_response(304)
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError):
                pass
        kept = self.compressed.get(path)
        if not kept or kept[0] != stat.st_mtime_ns:
            with open(path, "rb") as f:
                kept = self.compressed[path] = (stat.st_mtime_ns, gzip.compress(f.read(), 9))
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(kept[1])))
        self.send_header("Vary", "Accept-Encoding")
        # The service worker keeps the files; the browser asks again each visit.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
        self.end_headers()
        return io.BytesIO(kept[1])


def addresses():
    """This machine's addresses that a phone on the network can reach."""
    found = set()
    try:
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.connect(("192.0.2.1", 9))  # no packet is sent: only the route is looked up
        found.add(probe.getsockname()[0])
        probe.close()
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.add(info[4][0])
    except OSError:
        pass
    return sorted(a for a in found if not a.startswith("127."))


server = http.server.ThreadingHTTPServer((host, port), functools.partial(Handler, directory=folder))
port = server.server_address[1]
shown = ["localhost"] + (addresses() if host == "0.0.0.0" else [] if host in ("127.0.0.1", "localhost") else [host])
print("Korva Linx is served at:", flush=True)
for address in shown:
    print("  http://%s:%d/" % (address, port), flush=True)
if host == "0.0.0.0":
    print("(Offline play and installing need localhost or HTTPS; over the network a phone plays online.)",
          flush=True)
print("Ctrl+C ends.", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass

#!/usr/bin/env python3
"""Serves the web build on localhost for `make serve`:
serve-web.py BUILD_WEB [PORT]."""

import functools
import http.server
import sys

folder = sys.argv[1]
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080


class Handler(http.server.SimpleHTTPRequestHandler):
    # Browsers compile .wasm while it loads only when it comes as application/wasm.
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))
print("Korva Linx is served at http://localhost:%d/ (the chooser; korvalinx.html and "
      "korvalinx-classic.html are the games). Ctrl+C ends." % server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass

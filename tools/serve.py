#!/usr/bin/env python3
"""Serve a folder on 127.0.0.1 as a plain static host does.

Usage: python3 tools/serve.py [--gzip] DIR [PORT]

Python's own http.server, which prints "Serving HTTP on 127.0.0.1 port N"
first (PORT 0, the default, takes a free one). With --gzip, text files go
compressed to a client that accepts gzip, as most hosts send them: the
web app's audit measures the page as it travels, not as it lies on disk.
"""

import argparse
import functools
import gzip
import http.server
import io
import os

# What hosts compress: the page, its scripts, styles, manifest and texts.
TEXT = {".html", ".js", ".css", ".svg", ".webmanifest", ".txt", ".json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    compress = False

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        wanted = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (self.compress and wanted and os.path.isfile(path) and os.path.splitext(path)[1] in TEXT):
            return super().send_head()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), mtime=0)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
        self.end_headers()
        return io.BytesIO(body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--gzip", action="store_true", help="send text files gzipped")
    parser.add_argument("dir")
    parser.add_argument("port", nargs="?", type=int, default=0)
    args = parser.parse_args()
    Handler.compress = args.gzip
    handler = functools.partial(Handler, directory=args.dir)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Serves the files of a directory to the browser tests on 127.0.0.1, and
takes the outcome that a test page posts to /outcome: it prints it as one
line, "OUTCOME " and the posted text, on standard output. Any other POST
gets the HTML error page of a server that does not take posts (501).

usage: page_server.py PORT DIRECTORY
"""

import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        if self.path != "/outcome":
            self.send_error(501, "Unsupported method ('POST')")
            return
        length = int(self.headers.get("Content-Length", "0"))
        text = self.rfile.read(length).decode("utf-8", "replace")
        print("OUTCOME " + text.replace("\n", " "), flush=True)
        self.send_response(204)
        self.end_headers()


def main(port, directory):
    handler = functools.partial(Handler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), handler)
    print(f"Serving {directory} on port {port}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main(*sys.argv[1:3])

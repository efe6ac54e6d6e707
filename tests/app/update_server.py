#!/usr/bin/python3
"""An update server for the tests: serves the files of a folder over HTTP on
127.0.0.1. Paths under /private/ need the account given on the command line
(basic authentication; a request without it gets 401 and a challenge). Every
request is appended to "requests.jsonl" in the folder as {"path", "auth"}.
A file "delays" in the folder holds lines "PATH SECONDS": a request for PATH
is answered only after that many seconds.

usage: update_server.py FOLDER USER PASSWORD
Prints "PORT <n>" once it listens; runs until killed."""

import base64
import json
import os
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        folder = self.server.folder
        auth = self.headers.get("Authorization", "")
        with open(os.path.join(folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps({"path": self.path, "auth": auth}) + "\n")
        try:
            with open(os.path.join(folder, "delays")) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 2 and parts[0] == self.path:
                        time.sleep(float(parts[1]))
        except FileNotFoundError:
            pass
        if self.path.startswith("/private/"):
            expected = "Basic " + base64.b64encode(self.server.account.encode()).decode()
            if auth != expected:
                self.reply(401, b"", {"WWW-Authenticate": 'Basic realm="updates"'})
                return
        name = os.path.normpath(self.path.lstrip("/"))
        path = os.path.join(folder, "files", name)
        if name.startswith("..") or not os.path.isfile(path):
            self.reply(404, b"not found")
            return
        with open(path, "rb") as f:
            self.reply(200, f.read())

    def reply(self, status, body, headers=None):
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.folder = sys.argv[1]
    server.account = sys.argv[2] + ":" + sys.argv[3]
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

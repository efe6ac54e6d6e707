#!/usr/bin/python3
"""A stand-in for the SMS gateway in tests. Each GET is answered from the
control folder: the files "status" (HTTP status, default 200) and "body"
(the reply text, default empty). Every request is appended to "requests.jsonl"
as {"path", "raw_query", "query"} before the reply is sent.

usage: sms_gateway.py CONTROL_DIR
Prints "PORT <n>" once it listens on 127.0.0.1:<n>; runs until killed."""

import json
import os
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer


def read(folder, name, default):
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


class Gateway(BaseHTTPRequestHandler):
    def do_GET(self):
        folder = self.server.control
        path, _, query = self.path.partition("?")
        entry = {"path": path, "raw_query": query,
                 "query": {k: v for k, v in urllib.parse.parse_qsl(query, keep_blank_values=True)}}
        with open(os.path.join(folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")
        status = int(read(folder, "status", b"200").decode().strip() or "200")
        body = read(folder, "body", b"")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    server = HTTPServer(("127.0.0.1", 0), Gateway)
    server.control = sys.argv[1]
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A server that accepts every connection and never says a word: the peer a
network wait must be able to leave. Connections are held open (and whatever
arrives on them read and dropped) until the client goes.

usage: silent_server.py [--count FILE] [PORT]
Prints "PORT <n>" once it listens on 127.0.0.1:<n> (a free port unless one
is given); runs until killed. With --count, a line is appended to FILE for
each connection accepted, so a test can tell how many were opened."""

import selectors
import socket
import sys

args = sys.argv[1:]
count_file = None
if len(args) >= 2 and args[0] == "--count":
    count_file = args[1]
    args = args[2:]

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", int(args[0]) if args else 0))
listener.listen(16)
listener.setblocking(False)
print("PORT %d" % listener.getsockname()[1], flush=True)

sel = selectors.DefaultSelector()
sel.register(listener, selectors.EVENT_READ)
while True:
    for key, _ in sel.select():
        if key.fileobj is listener:
            conn, _ = listener.accept()
            if count_file:
                with open(count_file, "a") as f:
                    f.write("connection\n")
            conn.setblocking(False)
            sel.register(conn, selectors.EVENT_READ)
        else:
            try:
                data = key.fileobj.recv(65536)
            except OSError:
                data = b""
            if not data:
                sel.unregister(key.fileobj)
                key.fileobj.close()

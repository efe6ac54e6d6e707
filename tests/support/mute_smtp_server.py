#!/usr/bin/python3
"""An SMTP server that takes a whole message and then never confirms it: it
answers every command up to the end of the message's data (the line ".") and
from then on says nothing, holding the connection open until the client goes.
The peer for a send stopped while the server has all of the message.

usage: mute_smtp_server.py
Prints "PORT <n>" once it listens on 127.0.0.1:<n>; runs until killed."""

import socket
import threading


def serve(conn):
    f = conn.makefile("rb")
    conn.sendall(b"220 mute ESMTP\r\n")
    in_data = False
    try:
        for line in f:
            if in_data:
                if line in (b".\r\n", b".\n"):
                    break  # the whole message is here: no answer, ever
                continue
            verb = line.strip().split(b" ")[0].upper()
            if verb in (b"EHLO", b"HELO"):
                conn.sendall(b"250 mute\r\n")
            elif verb == b"DATA":
                conn.sendall(b"354 go on\r\n")
                in_data = True
            elif verb == b"QUIT":
                conn.sendall(b"221 bye\r\n")
                return
            else:
                conn.sendall(b"250 ok\r\n")
        while conn.recv(65536):
            pass
    except OSError:
        pass
    finally:
        conn.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("PORT %d" % listener.getsockname()[1], flush=True)
while True:
    c, _ = listener.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()

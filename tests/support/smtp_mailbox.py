#!/usr/bin/python3
"""A local SMTP server for tests: every message it accepts is written to a
mailbox folder as NNN.eml (the raw message) and NNN.json (envelope, decoded
headers and text parts, read with Python's own MIME parser).

usage: smtp_mailbox.py MAILBOX_DIR
Prints "PORT <n>" once it listens on 127.0.0.1:<n>; runs until killed."""

import email
import email.policy
import json
import os
import socket
import sys
import time

from aiosmtpd.controller import Controller


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_atomic(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.rename(tmp, path)


class Mailbox:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        plain = msg.get_body(preferencelist=("plain",))
        html = msg.get_body(preferencelist=("html",))
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(msg.get("From", "")),
            "to": str(msg.get("To", "")),
            "subject": str(msg.get("Subject", "")),
            "raw_headers": raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
            "date": str(msg.get("Date", "")),
            "message_id": str(msg.get("Message-ID", "")),
            "mime_version": str(msg.get("MIME-Version", "")),
            "content_type": msg.get_content_type(),
            "plain": plain.get_content() if plain is not None else None,
            "html": html.get_content() if html is not None else None,
            "attachments": [
                {"name": part.get_filename(), "type": part.get_content_type(),
                 "data": part.get_payload(decode=True).decode("latin-1")}
                for part in msg.iter_attachments()
            ] if msg.is_multipart() else [],
            "defects": [str(d) for d in msg.defects],
            "structure": structure(msg),
        }
        write_atomic(base + ".eml", raw)
        write_atomic(base + ".json", json.dumps(summary).encode("utf-8"))
        return "250 Message accepted for delivery"


def structure(part):
    """The MIME tree as text: "multipart/mixed(text/plain,text/xml)"."""
    if part.is_multipart():
        return "%s(%s)" % (part.get_content_type(), ",".join(structure(p) for p in part.iter_parts()))
    return part.get_content_type()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    port = free_port()
    controller = Controller(Mailbox(folder), hostname="127.0.0.1", port=port)
    controller.start()
    print("PORT %d" % port, flush=True)
    try:
        while True:
            time.sleep(3600)
    finally:
        controller.stop()


if __name__ == "__main__":
    main()

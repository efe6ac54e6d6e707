#!/usr/bin/python3
"""A local FTP server for the tests: one account on a folder, 127.0.0.1 only.

usage: ftp_server.py FOLDER USER PASSWORD [MODES [MARK]]
MODES is empty or a comma-separated list of:
  twice       every folder listing names each entry two times, as some
              servers do;
  keep        a rename onto a file that exists is refused (550), as some
              servers do;
  mute        a rename is made and never confirmed: the server says nothing
              more on that connection;
  nodelete    every delete is refused (550);
  slowdelete  a delete writes the file MARK when it arrives and is carried out
              three seconds later;
  nomdtm      the server knows no MDTM: it tells no file's time, as servers
              without the command answer ("500 ... not understood");
  norename    the server knows no RNFR and RNTO: nothing can be renamed;
  ipv6        it listens on ::1, the IPv6 loopback address, in place of
              127.0.0.1;
  port=N      it listens on port N (a server started again where it was);
              otherwise on a free port.
Prints "PORT <n>" once it listens; runs until killed."""

import errno
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class TwiceFS(AbstractedFS):
    def listdir(self, path):
        names = super().listdir(path)
        return names + names


class KeepFS(AbstractedFS):
    def rename(self, src, dst):
        if os.path.exists(dst):
            raise OSError(errno.EEXIST, "File exists")
        super().rename(src, dst)


class MuteHandler(FTPHandler):
    def ftp_RNTO(self, path):
        self._mute = True
        return super().ftp_RNTO(path)

    def respond(self, resp, *args, **kwargs):
        if not getattr(self, "_mute", False):
            super().respond(resp, *args, **kwargs)


class NoDeleteHandler(FTPHandler):
    def ftp_DELE(self, path):
        self.respond("550 Deleting is not allowed here.")


class SlowDeleteHandler(FTPHandler):
    def ftp_DELE(self, path):
        with open(sys.argv[5], "w") as mark:
            mark.write(path)
        time.sleep(3)
        return super().ftp_DELE(path)


def without(handler, commands):
    """The handler with the commands left out: the server answers them as
    commands it does not know."""
    known = {k: v for k, v in handler.proto_cmds.items() if k not in commands}
    return type(handler.__name__ + "Without" + "".join(commands), (handler,), {"proto_cmds": known})


def main():
    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm="elradfmw")
    modes = set(filter(None, (sys.argv[4] if len(sys.argv) > 4 else "").split(",")))
    port = 0
    for mode in [m for m in modes if m.startswith("port=")]:
        port = int(mode[len("port="):])
    handler = FTPHandler
    for mode, h in (("mute", MuteHandler), ("nodelete", NoDeleteHandler), ("slowdelete", SlowDeleteHandler)):
        if mode in modes:
            handler = h
    if "nomdtm" in modes:
        handler = without(handler, ["MDTM"])
    if "norename" in modes:
        handler = without(handler, ["RNFR", "RNTO"])
    if handler is FTPHandler:
        handler = type("TestHandler", (FTPHandler,), {})
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    if "twice" in modes:
        handler.abstracted_fs = TwiceFS
    if "keep" in modes:
        handler.abstracted_fs = KeepFS
    server = FTPServer(("::1" if "ipv6" in modes else "127.0.0.1", port), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

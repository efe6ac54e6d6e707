#!/usr/bin/python3
"""A local FTP server for the tests: one account on a folder, 127.0.0.1 only.

usage: ftp_server.py FOLDER USER PASSWORD [twice|keep|mute|nodelete|slowdelete MARK]
With "twice" every folder listing names each entry two times, as some
servers do; with "keep" a rename onto a file that exists is refused (550),
as some servers do; with "mute" a rename is made and never confirmed: the
server says nothing more on that connection; with "nodelete" every delete is
refused (550); with "slowdelete" a delete writes the file MARK when it
arrives and is carried out three seconds later. Prints "PORT <n>" once it
listens; runs until killed."""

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


def main():
    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm="elradfmw")
    mode = sys.argv[4] if len(sys.argv) > 4 else ""
    handler = {"mute": MuteHandler, "nodelete": NoDeleteHandler, "slowdelete": SlowDeleteHandler}.get(mode, FTPHandler)
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    if len(sys.argv) > 4 and sys.argv[4] == "twice":
        handler.abstracted_fs = TwiceFS
    if len(sys.argv) > 4 and sys.argv[4] == "keep":
        handler.abstracted_fs = KeepFS
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

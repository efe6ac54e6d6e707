#!/usr/bin/python3
"""Uploads a file to an FTP server in parts, as the office's client does over
a slow line or after a dropped connection.

usage: ftp_upload.py HOST PORT USER PASSWORD FOLDER NAME FILE PARTS PAUSE MODE
MODE is one of:
  slow    one STOR whose bytes come in PARTS parts, PAUSE seconds apart, over
          one connection that stays open all along;
  resume  the first part by STOR, after which the connection ends; each
          further part, PAUSE seconds later, by APPE on a new connection, as
          a client resumes a stopped upload.
Prints "DONE" once the upload has ended; exits with 1 when it failed."""

import ftplib
import io
import sys
import time


def main():
    host, port, user, password, folder, name, path, parts, pause, mode = sys.argv[1:11]
    port, parts, pause = int(port), int(parts), float(pause)
    with open(path, "rb") as f:
        data = f.read()
    cuts = [len(data) * i // parts for i in range(parts + 1)]
    pieces = [data[cuts[i]:cuts[i + 1]] for i in range(parts)]

    def session():
        ftp = ftplib.FTP()
        ftp.connect(host, port, timeout=60)
        ftp.login(user, password)
        ftp.cwd(folder)
        return ftp

    if mode == "slow":
        class Slowly:
            def __init__(self):
                self.next = 0

            def read(self, _size):
                if self.next >= len(pieces):
                    return b""
                if self.next > 0:
                    time.sleep(pause)
                self.next += 1
                return pieces[self.next - 1]

        ftp = session()
        ftp.storbinary("STOR " + name, Slowly())
        ftp.quit()
    else:
        for i, piece in enumerate(pieces):
            if i > 0:
                time.sleep(pause)
            ftp = session()
            ftp.storbinary(("STOR " if i == 0 else "APPE ") + name, io.BytesIO(piece))
            ftp.quit()
    print("DONE", flush=True)


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # told on standard error, for the test to show
        print(e, file=sys.stderr)
        sys.exit(1)

"""A local FTP server for the updater's download tests.

Usage: /usr/bin/python3 ftpserver.py [--no-size] [--break-after <bytes>] [--downloads <n>]
                                     <root folder> [<bytes per second>]
With a rate, every transfer trickles at about that many bytes a second (a broken or hostile
server that holds its client).
With --break-after, every transfer longer than that many bytes breaks off there: the data
connection closes after them and the server answers 426, as when a line drops mid-transfer.
With --downloads, the server serves that many downloads (RETR) in all and answers every later
one 550, as when the files are taken away between two downloads.
With --no-size the server does not know SIZE (it answers 500) and its RETR reply (150) names no
byte count either, so a client learns a file's size only by counting what arrives.
The login comes from the environment (FTP_TEST_USER, FTP_TEST_PASSWORD), so it never shows in
the process list. Binds 127.0.0.1 on a port the system chooses and prints that port as the
first line on stdout. Read-only. Ends when stdin closes, so it never outlives its test.
"""

import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class NoSizeHandler(FTPHandler):
    # A command missing from proto_cmds is answered "500 not understood" and left out of FEAT.
    # pyftpdlib's 150 to RETR carries no "(<n> bytes)" of its own.
    proto_cmds = {name: info for name, info in FTPHandler.proto_cmds.items() if name != "SIZE"}


class DownloadLimit:
    # Mixed in before the handler class; counts over every connection.
    downloads_left = None

    def ftp_RETR(self, file):
        if DownloadLimit.downloads_left is not None:
            if DownloadLimit.downloads_left <= 0:
                self.respond("550 No such file or directory.")
                return
            DownloadLimit.downloads_left -= 1
        return super().ftp_RETR(file)


class BreakingDTPHandler(ThrottledDTPHandler):
    # Sends through send() only (no sendfile), so every byte passes the count below.
    break_after = 0

    def use_sendfile(self):
        return False

    def send(self, data):
        room = self.break_after - self.tot_bytes_sent
        if len(data) <= room:
            return super().send(data)
        sent = super().send(data[:room]) if room > 0 else 0
        # Data left unsent: pyftpdlib answers 426 as it closes.
        self.handle_close()
        return sent


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("--break-after", type=int, default=0)
    parser.add_argument("--downloads", type=int, default=-1)
    parser.add_argument("root")
    parser.add_argument("rate", nargs="?", type=int, default=0)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(os.environ["FTP_TEST_USER"], os.environ["FTP_TEST_PASSWORD"], args.root,
                        perm="elr")
    handler = NoSizeHandler if args.no_size else FTPHandler
    if args.downloads >= 0:
        DownloadLimit.downloads_left = args.downloads
        handler = type("LimitedHandler", (DownloadLimit, handler), {})
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # pyftpdlib waits 3 s after a failed login by default
    if args.rate > 0:
        ThrottledDTPHandler.write_limit = args.rate
        handler.dtp_handler = ThrottledDTPHandler
    if args.break_after > 0:
        BreakingDTPHandler.break_after = args.break_after
        handler.dtp_handler = BreakingDTPHandler
    logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()

"""A local FTP server for the updater's download tests.

Usage: /usr/bin/python3 ftpserver.py [--no-size] <root folder> [<bytes per second>]
With a rate, every transfer trickles at about that many bytes a second (a broken or hostile
server that holds its client).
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


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("root")
    parser.add_argument("rate", nargs="?", type=int, default=0)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(os.environ["FTP_TEST_USER"], os.environ["FTP_TEST_PASSWORD"], args.root,
                        perm="elr")
    handler = NoSizeHandler if args.no_size else FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # pyftpdlib waits 3 s after a failed login by default
    if args.rate > 0:
        ThrottledDTPHandler.write_limit = args.rate
        handler.dtp_handler = ThrottledDTPHandler
    logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()

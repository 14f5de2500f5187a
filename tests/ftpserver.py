"""A local FTP server for the updater's download tests.

Usage: /usr/bin/python3 ftpserver.py <root folder> [<bytes per second>]
With a rate, every transfer trickles at about that many bytes a second (a broken or hostile
server that holds its client).
The login comes from the environment (FTP_TEST_USER, FTP_TEST_PASSWORD), so it never shows in
the process list. Binds 127.0.0.1 on a port the system chooses and prints that port as the
first line on stdout. Read-only. Ends when stdin closes, so it never outlives its test.
"""

import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


def main():
    root = sys.argv[1]
    authorizer = DummyAuthorizer()
    authorizer.add_user(os.environ["FTP_TEST_USER"], os.environ["FTP_TEST_PASSWORD"], root,
                        perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # pyftpdlib waits 3 s after a failed login by default
    if len(sys.argv) > 2:
        ThrottledDTPHandler.write_limit = int(sys.argv[2])
        handler.dtp_handler = ThrottledDTPHandler
    logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()

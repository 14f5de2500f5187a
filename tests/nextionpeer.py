"""A Nextion display on a pseudo-terminal, for the screen uploader's tests.

Usage: /usr/bin/python3 nextionpeer.py <record prefix> [options]
  --answer TEXT   the answer to "connect" (default: a NX4827T043_011 answer), three 0xFF follow
  --prefix HEX    bytes sent (as a separate write) before the answer
  --ack MODE      "05" (default), "08" (08 00 00 0E 00) or "bad08" (08 01 02 03 04)
  --silent        never answers
Prints the slave's path as the first line on stdout. Records every command (one per line, without
its 0xFF bytes) in <prefix>.commands and the uploaded bytes in <prefix>.data. Acknowledges the
upload command, every 4096 bytes received and the last, short block. Ends when stdin closes.
"""

import os
import pty
import select
import sys
import threading
import time
import tty

TERMINATOR = b"\xff\xff\xff"
ACKS = {"05": b"\x05", "08": b"\x08\x00\x00\x0e\x00", "bad08": b"\x08\x01\x02\x03\x04"}


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


def main():
    args = sys.argv[1:]
    prefix_path = args.pop(0)
    answer = b"comok 1,30601-0,NX4827T043_011R,142,61488,D264B8204F0E1828,16777216"
    before = b""
    ack = ACKS["05"]
    silent = False
    while args:
        option = args.pop(0)
        if option == "--answer":
            answer = args.pop(0).encode()
        elif option == "--prefix":
            before = bytes.fromhex(args.pop(0))
        elif option == "--ack":
            ack = ACKS[args.pop(0)]
        elif option == "--silent":
            silent = True

    master, slave = pty.openpty()
    tty.setraw(slave)
    commands = open(prefix_path + ".commands", "wb", buffering=0)
    data = open(prefix_path + ".data", "wb", buffering=0)
    print(os.ttyname(slave), flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()

    pending = b""
    total = None
    received = 0
    next_ack = 4096
    while True:
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:
            time.sleep(0.05)
            continue
        if total is None:
            pending += chunk
            while total is None and TERMINATOR in pending:
                command, pending = pending.split(TERMINATOR, 1)
                commands.write(command + b"\n")
                if silent:
                    continue
                if command == b"connect":
                    if before:
                        os.write(master, before)
                        time.sleep(0.1)
                    os.write(master, answer + TERMINATOR)
                elif command.startswith(b"whmi-wris "):
                    total = int(command[len(b"whmi-wris "):].split(b",")[0])
                    os.write(master, ack)
            if total is None:
                continue
            chunk, pending = pending, b""
        if not chunk:
            continue
        data.write(chunk)
        received += len(chunk)
        while received >= next_ack and next_ack <= total:
            os.write(master, ack)
            next_ack += 4096
        if received >= total and next_ack - 4096 < total:
            os.write(master, ack)
            next_ack = total + 4096


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""An X server with older extensions: RandR (for
tests/e2e/linux_desktops.sh), XInput 2 and XFixes (for the poll of servers
without pointer barriers, tests/e2e/test_x11_poll.py).

A proxy between X clients and a real X server that makes the server speak
older versions of extensions to them: each extension's QueryVersion asks for
that version (the server answers the lower of the two, and holds the client
to it), and every RandR request newer than its version reaches the server as
an unknown one, which the server refuses with BadRequest as an old server
would (XInput and XFixes refuse what is newer than the client's version
themselves). Everything else, file descriptors too, passes unchanged.

Usage: randr_proxy.py REAL_DISPLAY [RANDR_OPCODE VERSION]
                      [--randr OPCODE VERSION] [--xinput OPCODE VERSION]
                      [--xfixes OPCODE VERSION]
  REAL_DISPLAY  the real server's display number
  OPCODE        the extension's major opcode (xdpyinfo -queryExtensions)
  VERSION       RandR: 1.2, 1.3 or 1.4; XInput: 2.0 to 2.4; XFixes: 1.0 to 6.0
Prints the display number it serves (from 300 on) and serves until killed.
"""
import array
import os
import signal
import socket
import struct
import sys
import threading

# The last RandR minor opcode of each version.
LAST_REQUEST = {"1.2": 24, "1.3": 31, "1.4": 41}
# Each extension's QueryVersion: its minor opcode and how the client's
# version is sent (two CARD32, or XIQueryVersion's two CARD16).
QUERY = {"randr": (0, "II"), "xfixes": (0, "II"), "xinput": (47, "HH")}
UNKNOWN_REQUEST = 255
MAX_FDS = 16


def receive(sock):
    data, ancillary, _, _ = sock.recvmsg(65536, socket.CMSG_SPACE(MAX_FDS * 4))
    fds = array.array("i")
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(payload[: len(payload) - len(payload) % 4])
    return data, list(fds)


def send(sock, data, fds):
    ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
    sent = sock.sendmsg([data], ancillary)
    if sent < len(data):
        sock.sendall(data[sent:])
    for fd in fds:
        os.close(fd)


def to_server(client, server, rules):
    """Copies the client's requests, rewriting those of the extensions in
    rules ({major opcode: (QueryVersion's minor opcode, its format, the
    version, the last request's minor opcode or None)}) as the older server."""
    buffer = bytearray()
    fds = []
    order = None
    setup_done = False
    while True:
        data, more = receive(client)
        if not data:
            break
        buffer += data
        fds += more
        out = bytearray()
        while True:
            if not setup_done:
                if len(buffer) < 12:
                    break
                order = "<" if buffer[0] == ord("l") else ">"
                name, value = struct.unpack(order + "HH", buffer[6:10])
                size = 12 + (name + 3) // 4 * 4 + (value + 3) // 4 * 4
                if len(buffer) < size:
                    break
                setup_done = True
            else:
                if len(buffer) < 4:
                    break
                (length,) = struct.unpack(order + "H", buffer[2:4])
                header = 4
                if length == 0:  # BIG-REQUESTS
                    if len(buffer) < 8:
                        break
                    (length,) = struct.unpack(order + "I", buffer[4:8])
                    header = 8
                size = length * 4
                if len(buffer) < size:
                    break
                rule = rules.get(buffer[0])
                if rule:
                    query, form, version, last = rule
                    width = struct.calcsize(form)
                    if buffer[1] == query and size >= header + width:
                        buffer[header : header + width] = struct.pack(order + form, *version)
                    elif last is not None and buffer[1] > last:
                        buffer[1] = UNKNOWN_REQUEST
            out += buffer[:size]
            del buffer[:size]
        if out or fds:
            send(server, bytes(out), fds)
            fds = []
    server.shutdown(socket.SHUT_WR)


def to_client(server, client):
    while True:
        data, fds = receive(server)
        if not data:
            break
        send(client, data, fds)
    client.shutdown(socket.SHUT_RDWR)


def serve(listener, real, rules):
    while True:
        client, _ = listener.accept()
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.connect(real)
        except OSError:
            client.close()
            continue
        for target, args in ((to_server, (client, server, rules)), (to_client, (server, client))):
            threading.Thread(target=guarded, args=(target, args), daemon=True).start()


def guarded(target, args):
    try:
        target(*args)
    except OSError:
        pass


def main():
    args = sys.argv[1:]
    real_display = int(args.pop(0))
    if args and not args[0].startswith("--"):
        args[:0] = ["--randr"]
    rules = {}
    while len(args) >= 3 and args[0].startswith("--"):
        name, opcode, version = args[0][2:], int(args[1]), args[2]
        query, form = QUERY[name]
        last = LAST_REQUEST[version] if name == "randr" else None
        rules[opcode] = (query, form, tuple(int(part) for part in version.split(".")), last)
        del args[:3]
    if args or not rules:
        sys.exit(__doc__)
    real = "/tmp/.X11-unix/X%d" % real_display
    number = 300
    while True:
        lock = "/tmp/.X%d-lock" % number
        path = "/tmp/.X11-unix/X%d" % number
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            number += 1
            continue
        if os.path.exists(path):
            os.close(fd)
            os.unlink(lock)
            number += 1
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        break
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(16)

    def stop(*_):
        for name in (path, lock):
            try:
                os.unlink(name)
            except OSError:
                pass
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print(number, flush=True)
    try:
        serve(listener, real, rules)
    finally:
        stop()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""An X server with an older RandR, for tests/e2e/linux_desktops.sh.

A proxy between X clients and a real X server that makes the server speak an
older RandR to them: RRQueryVersion asks for that version (the server answers
the lower of the two), and every RandR request newer than it reaches the
server as an unknown one, which the server refuses with BadRequest as an old
server would. Everything else, file descriptors too, passes unchanged.

Usage: randr_proxy.py REAL_DISPLAY RANDR_OPCODE VERSION
  REAL_DISPLAY  the real server's display number
  RANDR_OPCODE  its RANDR major opcode (xdpyinfo -queryExtensions)
  VERSION       1.2, 1.3 or 1.4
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
QUERY_VERSION = 0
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


def to_server(client, server, opcode, last):
    """Copies the client's requests, rewriting RandR's as the older server."""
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
                if buffer[0] == opcode:
                    if buffer[1] == QUERY_VERSION and size >= header + 8:
                        major, minor = LAST_VERSION
                        buffer[header : header + 8] = struct.pack(order + "II", major, minor)
                    elif buffer[1] > last:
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


def serve(listener, real, opcode, last):
    while True:
        client, _ = listener.accept()
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.connect(real)
        except OSError:
            client.close()
            continue
        for target, args in ((to_server, (client, server, opcode, last)), (to_client, (server, client))):
            threading.Thread(target=guarded, args=(target, args), daemon=True).start()


def guarded(target, args):
    try:
        target(*args)
    except OSError:
        pass


def main():
    global LAST_VERSION
    real_display, opcode, version = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    LAST_VERSION = tuple(int(part) for part in version.split("."))
    last = LAST_REQUEST[version]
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
        serve(listener, real, opcode, last)
    finally:
        stop()


if __name__ == "__main__":
    main()

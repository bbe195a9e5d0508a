#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Round trips to a player's MPRIS object, timed, on a D-Bus connection of
its own (a small client of the wire protocol: no D-Bus module needed).

Each probe asks for org.mpris.MediaPlayer2.Player's PlaybackStatus, which
the player answers from its main thread, so the round trip is how long the
main thread kept the bus waiting. Probes while the name has no owner yet are
not counted.

    probe = MprisProbe(bus_address, "org.mpris.MediaPlayer2.kavio", every=0.2)
    probe.start(); ...; probe.stop(); probe.latencies  # [(seconds since start, round trip)]
"""

import os
import socket
import struct
import threading
import time

_SIGNATURES = {1: "o", 2: "s", 3: "s", 6: "s", 8: "g"}  # path, interface, member, destination, signature


def _pad(data, n):
    return data + b"\0" * (-len(data) % n)


def _string(value, code):
    raw = value.encode()
    if code == "g":
        return struct.pack("<B", len(raw)) + raw + b"\0"
    return struct.pack("<I", len(raw)) + raw + b"\0"


def _call(serial, destination, path, interface, member, args=()):
    body = b""
    for a in args:  # strings only
        body = _pad(body, 4) + _string(a, "s")
    fields = [(1, path), (2, interface), (3, member)]
    if destination:
        fields.append((6, destination))
    if args:
        fields.append((8, "s" * len(args)))
    array = b""
    for code, value in fields:
        sig = _SIGNATURES[code]
        array = _pad(array, 8) + struct.pack("<B", code) + _string(sig, "g")
        array = _pad(array, 4 if sig != "g" else 1) + _string(value, sig)
    head = struct.pack("<cBBBII", b"l", 1, 0, 1, len(body), serial) + struct.pack("<I", len(array)) + array
    return _pad(head, 8) + body


class _Connection:
    def __init__(self, address, timeout):
        kind, _, rest = address.split(";")[0].partition(":")
        params = dict(p.split("=", 1) for p in rest.split(",") if "=" in p)
        if kind != "unix":
            raise ValueError(f"unsupported bus address {address}")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect("\0" + params["abstract"] if "abstract" in params else params["path"])
        self.sock.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\r\n")
        if not self._line().startswith(b"OK"):
            raise RuntimeError("D-Bus authentication refused")
        self.sock.sendall(b"BEGIN\r\n")
        self.buffer = b""
        self.serial = 0
        self.request(None, "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", destination="org.freedesktop.DBus")

    def _line(self):
        line = b""
        while not line.endswith(b"\r\n"):
            chunk = self.sock.recv(1)
            if not chunk:
                raise RuntimeError("D-Bus connection closed")
            line += chunk
        return line

    def _message(self):
        while True:
            if len(self.buffer) >= 16:
                body, fields = struct.unpack_from("<I", self.buffer, 4)[0], struct.unpack_from("<I", self.buffer, 12)[0]
                total = 16 + fields + (-(16 + fields) % 8) + body
                if len(self.buffer) >= total:
                    message, self.buffer = self.buffer[:total], self.buffer[total:]
                    return message
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("D-Bus connection closed")
            self.buffer += chunk

    @staticmethod
    def _reply_serial(message):
        end = 16 + struct.unpack_from("<I", message, 12)[0]
        i = 16
        while i < end:
            i += -i % 8
            code = message[i]
            slen = message[i + 1]
            sig = message[i + 2:i + 2 + slen].decode()
            i += 3 + slen
            if sig in ("u", "s", "o"):
                i += -i % 4
            if code == 5:
                return struct.unpack_from("<I", message, i)[0]
            if sig == "u":
                i += 4
            elif sig in ("s", "o"):
                i += 4 + struct.unpack_from("<I", message, i)[0] + 1
            elif sig == "g":
                i += 1 + message[i] + 1
            else:
                return None
        return None

    def request(self, destination_name, path, interface, member, args=(), destination=None):
        self.serial += 1
        serial = self.serial
        self.sock.sendall(_call(serial, destination or destination_name, path, interface, member, args))
        while True:
            message = self._message()
            if message[1] in (2, 3) and self._reply_serial(message) == serial:
                return message[1] == 2

    def close(self):
        self.sock.close()


class MprisProbe:
    def __init__(self, bus_address, service, every=0.2, timeout=10.0):
        self.address, self.service, self.every, self.timeout = bus_address, service, every, timeout
        self.latencies = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self._start = time.monotonic()
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(self.timeout + 1)

    def _run(self):
        try:
            connection = _Connection(self.address, self.timeout)
        except (OSError, RuntimeError, ValueError):
            return
        try:
            while not self._stop.is_set():
                t0 = time.monotonic()
                try:
                    answered = connection.request(self.service, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                                                  "Get", ("org.mpris.MediaPlayer2.Player", "PlaybackStatus"))
                except socket.timeout:
                    self.latencies.append((t0 - self._start, self.timeout))
                    return
                except (OSError, RuntimeError):
                    return
                t1 = time.monotonic()
                if answered:
                    self.latencies.append((t0 - self._start, t1 - t0))
                self._stop.wait(max(0.0, self.every - (t1 - t0)))
        finally:
            connection.close()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A local HTTP(S) server for the audio library's stream tests.

Usage: stream_server.py AUDIO_FILE [--tls CERT KEY]
Prints "PORT PID" on its first line once it listens on 127.0.0.1.
"""
import os
import random
import socketserver
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, HTTPServer

AUDIO = open(sys.argv[1], "rb").read()
RESUME = threading.Event()
METAINT = 4096


def icy_body(audio, titles_every, metaint=METAINT):
    """Audio with a metadata block after every `metaint` bytes; a new title
    every `titles_every` blocks, an empty block otherwise."""
    out = bytearray()
    block = 0
    song = 0
    for i in range(0, len(audio), metaint):
        chunk = audio[i:i + metaint]
        out += chunk
        if len(chunk) < metaint:
            break
        if block % titles_every == 0:
            song += 1
            text = ("StreamTitle='Song %d';StreamUrl='';" % song).encode()
            n = (len(text) + 15) // 16
            out += bytes([n]) + text + b"\0" * (n * 16 - len(text))
        else:
            out += b"\0"
        block += 1
    return bytes(out), song


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def raw(self, status_line, headers, body=b""):
        data = status_line + "\r\n" + "".join("%s: %s\r\n" % h for h in headers) + "\r\n"
        self.wfile.write(data.encode("utf-8") + body)

    def base(self):
        return "%s://127.0.0.1:%d" % ("https" if self.server.tls else "http", self.server.server_port)

    def do_GET(self):
        p = self.path.split("?")[0]
        agent = self.headers.get("User-Agent", "")
        icy_asked = self.headers.get("Icy-MetaData", "")
        if p in ("/icy", "/http-icy"):
            body, songs = icy_body(AUDIO, 4)
            status = "ICY 200 OK" if p == "/icy" else "HTTP/1.0 200 OK"
            self.raw(status, [("icy-name", "Radio Test"), ("icy-metaint", str(METAINT)),
                              ("Content-Type", "audio/mpeg"), ("icy-br", "128"),
                              ("icy-description", "Caf\u00e9 \u2615 stream"), ("x-agent", agent),
                              ("x-icy-asked", icy_asked), ("x-songs", str(songs))], body)
        elif p == "/plain":
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg"),
                                         ("Content-Length", str(len(AUDIO)))], AUDIO)
        elif p == "/throttle":
            first = 32768
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg")], AUDIO[:first])
            self.wfile.flush()
            RESUME.wait(60)
            self.wfile.write(AUDIO[first:])
        elif p == "/resume":
            RESUME.set()
            self.raw("HTTP/1.0 200 OK", [("Content-Length", "2")], b"ok")
        elif p == "/redirect":
            self.raw("HTTP/1.0 302 Found", [("Location", self.base() + "/http-icy")])
        elif p == "/redirect-file":
            self.raw("HTTP/1.0 302 Found", [("Location", "file:///etc/passwd")])
        elif p == "/loop":
            self.raw("HTTP/1.0 302 Found", [("Location", "/loop")])
        elif p == "/list.m3u":
            text = "#EXTM3U\nfile:///etc/passwd\n/relative.mp3\n%s/http-icy\n%s/plain\n" % (self.base(), self.base())
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/x-mpegurl")], text.encode())
        elif p == "/list.pls":
            text = "[playlist]\nNumberOfEntries=1\nFile1=%s/plain\nTitle1=x\n" % self.base()
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/x-scpls")], text.encode())
        elif p == "/nohttp.m3u":
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/x-mpegurl")], b"file:///etc/passwd\n")
        elif p == "/silent":
            time.sleep(60)
        elif p == "/garbage-icy":
            rnd = random.Random(7)
            body = bytes(rnd.getrandbits(8) for _ in range(300000))
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg"), ("icy-metaint", "64")], body)
        elif p == "/garbage-icy-mp3":
            # Real audio, but every metadata block is random bytes of random length.
            rnd = random.Random(11)
            out = bytearray()
            for i in range(0, len(AUDIO), 1000):
                out += AUDIO[i:i + 1000]
                n = rnd.randrange(0, 256)
                out += bytes([n]) + bytes(rnd.getrandbits(8) for _ in range(n * 16))
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg"), ("icy-metaint", "1000")], bytes(out))
        elif p == "/metaint-0":
            # 0: no metadata at all, every byte is audio.
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg"), ("icy-metaint", "0")], AUDIO)
        elif p == "/metaint-huge":
            # An interval the stream never reaches: no block comes.
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg"), ("icy-metaint", "2147483647")], AUDIO)
        elif p == "/metaint-wide":
            # An interval wider than any read: each block is found across reads.
            body, songs = icy_body(AUDIO, 1, 50000)
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg"), ("icy-metaint", "50000"),
                                         ("x-songs", str(songs))], body)
        elif p == "/bad-metaint":
            self.raw("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg"), ("icy-metaint", "lots")], AUDIO)
        elif p == "/big-headers":
            self.raw("HTTP/1.0 200 OK", [("x-filler-%d" % i, "y" * 1000) for i in range(80)], AUDIO)
        else:
            self.raw("HTTP/1.0 404 Not Found", [("Content-Length", "0")])


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    tls = False


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
        server.tls = True
    print("%d %d" % (server.server_port, os.getpid()), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

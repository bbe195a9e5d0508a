#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the internet-radio directory, for the client's tests.

Serves HTTPS on 127.0.0.1 (a free port, printed as "PORT <n>" on the first
line of stdout). What each path answers comes from a JSON routes file that
is read again for every request, so a test can change it between requests:

  {"/json/countries": {"status": 200, "body": "[...]", "delay": 0.0,
                       "mode": "normal"}}

A route with "hold": true answers nothing until the test replaces it with
one without "hold" (or for a minute at most); the request is logged first,
so a test can hold an answer until what it waits for has happened, then
let it go.

Modes: "normal" (the body with its length), "stall" (headers and a part of
the body, then nothing), "declared-huge" (a Content-Length of `size`
bytes, then a trickle), "stream" (`size` bytes of the body repeated, no
length, ended by closing). Unknown paths answer 404. Every request is
appended to the log file as one JSON line before it is answered.
"""
import argparse
import http.server
import json
import ssl
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            with log_lock, open(args.log, "a", encoding="utf-8") as log:
                log.write(json.dumps({
                    "method": self.command,
                    "path": self.path,
                    "headers": {k.lower(): v for k, v in self.headers.items()},
                    "body": body.decode("utf-8", "replace"),
                }) + "\n")
            with open(args.routes, encoding="utf-8") as f:
                routes = json.load(f)
            route = routes.get(self.path, {"status": 404, "body": "Not found"})
            held_until = time.monotonic() + 60
            while route.get("hold") and time.monotonic() < held_until:
                time.sleep(0.01)
                with open(args.routes, encoding="utf-8") as f:
                    route = json.load(f).get(self.path, {"status": 404, "body": "Not found"})
            time.sleep(route.get("delay", 0.0))
            mode = route.get("mode", "normal")
            data = route.get("body", "").encode("utf-8")
            self.send_response(route.get("status", 200))
            self.send_header("Content-Type", route.get("contentType", "application/json"))
            if mode == "normal":
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            elif mode == "stall":
                self.send_header("Content-Length", str(len(data) + 1000))
                self.end_headers()
                self.wfile.write(data)
                self.wfile.flush()
                time.sleep(60)
            elif mode == "declared-huge":
                self.send_header("Content-Length", str(route["size"]))
                self.end_headers()
                self.wfile.write(data)
                self.wfile.flush()
                time.sleep(60)
            elif mode == "stream":
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                chunk = (data or b" ") * 4096
                sent = 0
                try:
                    while sent < route["size"]:
                        self.wfile.write(chunk)
                        sent += len(chunk)
                except OSError:
                    pass

        do_GET = answer
        do_POST = answer

    class Server(http.server.ThreadingHTTPServer):
        def handle_error(self, request, client_address):
            # A client that went away (an aborted or superseded request)
            # is no fault of the server's.
            if not isinstance(sys.exc_info()[1], OSError):
                super().handle_error(request, client_address)

    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    # The test closes stdin (or dies): the server ends with it.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()

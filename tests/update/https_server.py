"""A local HTTPS test server on 127.0.0.1 for the update check's tests.

Usage: https_server.py CERT KEY ROOT LOG
Prints "<https port> <silent port>" on one line once it listens. Serves the
files in ROOT by their base name, and:
  /redirect     301 to /updates/good.json
  /bytes/N      N bytes of "x"
  /silent       reads the request, never answers
The silent port accepts TCP connections and never speaks TLS.
Every request's path is appended to LOG.
"""
import http.server
import os
import socket
import ssl
import sys
import threading
import time

cert, key, root, log = sys.argv[1:5]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with log_lock, open(log, "a") as f:
            f.write(self.path + "\n")
        path = self.path.split("?")[0]
        if path == "/redirect":
            self.answer(301, b"", [("Location", "/updates/good.json")])
        elif path == "/silent":
            time.sleep(120)
        elif path.startswith("/bytes/"):
            self.answer(200, b"x" * int(path[len("/bytes/"):]))
        else:
            name = os.path.join(root, os.path.basename(path))
            if os.path.isfile(name):
                with open(name, "rb") as f:
                    self.answer(200, f.read())
            else:
                self.answer(404, b"not here")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)

silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(16)  # never accepted: connections wait in the backlog

print(server.server_address[1], silent.getsockname()[1], flush=True)
server.serve_forever()

#!/usr/bin/env python3
"""An RFC 3161 time-stamp authority on the loopback address, for tests: each POST of an
application/timestamp-query is answered by `openssl ts -reply` with the configuration given.
Prints its port, then serves until its standard input closes. With --recusa it answers every
request with HTTP 503."""
import subprocess
import sys
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer

config = sys.argv[1]
refuses = "--recusa" in sys.argv


class Authority(BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if refuses or self.headers.get("Content-Type") != "application/timestamp-query":
            self.send_response(503)
            self.end_headers()
            return
        with tempfile.NamedTemporaryFile() as q, tempfile.NamedTemporaryFile() as r:
            q.write(query)
            q.flush()
            subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", q.name,
                            "-out", r.name], check=True, capture_output=True)
            reply = r.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = HTTPServer(("127.0.0.1", 0), Authority)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()

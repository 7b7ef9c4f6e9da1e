#!/usr/bin/env python3
"""The maker's web server as the Windows tests need it, on 127.0.0.1 only.

Started by the tests themselves (tests/win/loopback_server_win.cpp), it:

  * makes a throw-away certificate authority and a server certificate for
    127.0.0.1 with the openssl tool, so the program talks real HTTPS; the
    test adds the authority to the Wine prefix's trusted roots and removes
    it again when it stops the server;
  * publishes test releases with tools/publish/publish.py under a fresh
    release key: a good package and the broken answers the program must
    refuse (tampered, forged, unsigned, signed by another key);
  * serves files below --root, ignoring query strings, with these extras:
      /hang/...     accepts the request and does not answer until /__release
                    (timeouts); then closes the connection without a word;
                    so does any path P for which <root>/.hold/P exists
      /stream/N     N bytes in chunks, without saying the length first
      /short/N      says N bytes, sends half of them and hangs up
      /__release    lets every request held by /hang/ go
      /__stop       stops the server
    and appends every request line to <root>/requests.log;
  * writes --ready (JSON: port, paths) once it listens, and ends by itself
    when the test program that started it stops touching <root>/alive (it
    does so twice a second) or removes <root>.
"""

import argparse
import http.server
import json
import os
import shutil
import socketserver
import ssl
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "publish"))
import publish  # noqa: E402

LIFETIME_SECONDS = 900
ALIVE_SECONDS = 30
STARTUP_SECONDS = 60


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, capture_output=True)


def make_tls(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
            "-subj", "/CN=Quorvane test authority %d" % os.getpid(), "-keyout", ca_key, "-out", ca_pem,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=127.0.0.1",
            "-keyout", key, "-out", csr)
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-days", "2",
            "-extfile", ext, "-out", cert)
    openssl("x509", "-in", ca_pem, "-outform", "DER", "-out", os.path.join(folder, "ca.der"))
    return cert, key


def make_releases(root, origin, version, package_source, release_key=None):
    """Answers of /updates/l50upd.asp, one file per case under answers/.
    With release_key, the good release is signed with that key, and only when
    the package carries it, as publish.py release demands."""
    release = os.path.join(root, "release")
    answers = os.path.join(root, "answers")
    packages = os.path.join(root, "pkg")
    for folder in (release, answers, packages):
        shutil.rmtree(folder, ignore_errors=True)  # left by an earlier run
        os.makedirs(folder)
    key = os.path.join(release, "key.pem")
    other_key = os.path.join(release, "other.pem")
    if release_key:
        shutil.copyfile(release_key, key)
        publish.check_package_key(publish.public_point(key), package_source)
    else:
        publish.generate_key(key)
    publish.generate_key(other_key)
    with open(os.path.join(release, "public.bin"), "wb") as f:
        f.write(publish.public_point(key))

    good = os.path.join(packages, "good.exe")
    shutil.copyfile(package_source, good)
    facts = publish.release(key, good, version, origin + "/pkg/good.exe", "Faster start-up", publish.PROGRAM,
                            release)
    shutil.move(os.path.join(release, "l50upd.asp"), os.path.join(answers, "good.xml"))
    size, sha = facts["size"], facts["sha256"]
    signature = publish.base64.b64decode(facts["signature"])

    def answer(name, url, size_, sha_, signature_):
        with open(os.path.join(answers, name), "w") as f:
            f.write(publish.answer_xml(publish.PROGRAM, version, url, size_, sha_, signature_, "Faster start-up"))

    # The same bytes with one changed: the answer's size and hash no longer match.
    with open(good, "rb") as f:
        data = bytearray(f.read())
    data[len(data) // 2] ^= 0xFF
    with open(os.path.join(packages, "tampered.exe"), "wb") as f:
        f.write(data)
    answer("tampered.xml", origin + "/pkg/tampered.exe", size, sha, signature)
    # Hash and size fixed up to the tampered file, the signature left as it was.
    t_size, t_sha = publish.file_facts(os.path.join(packages, "tampered.exe"))
    answer("forged.xml", origin + "/pkg/tampered.exe", t_size, t_sha, signature)
    answer("unsigned.xml", origin + "/pkg/good.exe", size, sha, None)
    other = publish.sign(other_key, publish.statement(publish.PROGRAM, version, size, sha))
    answer("otherkey.xml", origin + "/pkg/good.exe", size, sha, other)
    # A signed answer over plain http: the program must not download from it.
    answer("plainhttp.xml", origin.replace("https://", "http://") + "/pkg/good.exe", size, sha, signature)
    answer("missing.xml", origin + "/pkg/nothere.exe", size, sha, signature)
    with open(os.path.join(answers, "noupdate.xml"), "w") as f:
        f.write(publish.no_update_answer(publish.PROGRAM))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        if self.server.tls:
            self.request.settimeout(30)
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        with self.server.log_lock, open(os.path.join(self.server.root, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        path = self.path.split("?", 1)[0]
        if path == "/__stop":
            self.reply(200, b"stopping")
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        if path == "/__release":
            with self.server.hold:
                self.server.generation += 1
                self.server.hold.notify_all()
            self.reply(200, b"released")
            return
        parts = [p for p in path.split("/") if p]
        if path.startswith("/hang/") or os.path.exists(os.path.join(self.server.root, ".hold", *parts)):
            with self.server.hold:
                generation = self.server.generation
                self.server.hold.wait_for(
                    lambda: self.server.generation != generation or self.server.stopped.is_set())
            self.close_connection = True
            return
        if path.startswith("/stream/") and parts[-1].isdigit():
            self.stream(int(parts[-1]))
            return
        if path.startswith("/short/") and parts[-1].isdigit():
            size = int(parts[-1])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(b"s" * (size // 2))
            self.close_connection = True
            return
        if any(p in ("..", ".") or p.startswith(".") for p in parts):
            self.reply(404, b"not found")
            return
        file = os.path.join(self.server.root, *parts)
        if not os.path.isfile(file):
            self.reply(404, b"<html><body>Not Found</body></html>")
            return
        with open(file, "rb") as f:
            self.reply(200, f.read())

    def stream(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        block = b"x" * 65536
        while size > 0:
            piece = block[:min(size, len(block))]
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            size -= len(piece)
        self.wfile.write(b"0\r\n\r\n")

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--plain", action="store_true", help="plain HTTP instead of HTTPS")
    parser.add_argument("--release-version", default="9.1.0")
    parser.add_argument("--package", help="the program to publish as the good release")
    parser.add_argument("--release-key", help="sign with this key (PEM) instead of a fresh one")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    os.makedirs(root, exist_ok=True)
    # The test's output pipes must not wait for this process: it may outlive
    # the test program by a moment.
    log = os.open(os.path.join(root, "server.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.dup2(log, 1)
    os.dup2(log, 2)
    started = time.monotonic()
    server = Server(("127.0.0.1", 0), Handler)
    server.root = root
    server.log_lock = threading.Lock()
    server.stopped = threading.Event()
    server.hold = threading.Condition()
    server.generation = 0
    server.tls = None
    port = server.server_address[1]
    scheme = "http" if args.plain else "https"
    ready = {"port": port, "origin": "%s://127.0.0.1:%d" % (scheme, port)}
    if not args.plain:
        cert, key = make_tls(os.path.join(root, ".tls"))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.tls = context
        ready["ca_der"] = os.path.join(root, ".tls", "ca.der")
    if args.package:
        make_releases(root, ready["origin"], args.release_version, args.package, args.release_key)

    # Under Wine the test program is not this process's parent, so its life
    # shows only through the file it keeps touching.
    alive = os.path.join(root, "alive")

    def test_program_gone():
        try:
            return time.time() - os.path.getmtime(alive) > ALIVE_SECONDS
        except OSError:
            return time.monotonic() - started > STARTUP_SECONDS

    def watch():
        while not server.stopped.is_set():
            if test_program_gone() or time.monotonic() - started > LIFETIME_SECONDS:
                server.shutdown()
                return
            time.sleep(0.5)

    threading.Thread(target=watch, daemon=True).start()
    temp = args.ready + ".tmp"
    with open(temp, "w") as f:
        json.dump(ready, f)
    os.replace(temp, args.ready)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.stopped.set()
        with server.hold:
            server.hold.notify_all()
        server.server_close()


if __name__ == "__main__":
    main()

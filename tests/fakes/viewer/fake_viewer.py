#!/usr/bin/python3
"""A fake of one or more viewer PCs on loopback, for the communication
library's tests: each viewer has its own 127.x.y.z address, login, MAC
address and root folder, served by a real FTP server (pyftpdlib). One UDP
socket takes Wake-on-LAN packets and wakes the viewer whose MAC they carry.

    fake_viewer.py CONFIG.json

The configuration (written by tests/fakes/viewer/fake_viewer.h):
    {"port": 0,            FTP port of every viewer (0: one free port)
     "wake_port": 0,       UDP port on 127.0.0.1 for magic packets
     "lifetime": 120,      seconds until the program ends by itself
     "reboot_ms": 1000,    how long a reboot keeps a viewer off
     "journal": PATH,      one line per event, flushed at once
     "viewers": [{"address", "user", "password", "mac", "root",
                  "on": true, "refuse_login": false,
                  "refuse_upload": false, "delay_ms": 0}]}

A viewer that is off stops listening (echo by TCP connect and FTP fail) and
drops its sessions; Control/PowerOff.req turns it off until its magic
packet comes, Control/Reboot.req for reboot_ms. When every viewer listens,
the program prints "READY port=<ftp port> wake=<udp port>" on stdout.

Journal lines: "<address> CONNECT", "<address> CMD <command line>" (the
argument of PASS is never written), "<address> LOGIN <user>",
"<address> LOGIN REFUSED <user>", "<address> SENT <path>",
"<address> RECEIVED <path>", "<address> RENAMED <from> -> <to>",
"<address> OFF", "<address> ON" (after the start), "WAKE <MAC> <address or unknown>",
"WAKE BAD <n> bytes".
"""

import errno
import json
import logging
import os
import resource
import signal
import socket
import sys

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

JOURNAL = None


def journal(line):
    JOURNAL.write(line + "\n")
    JOURNAL.flush()


class Viewer:
    def __init__(self, spec, port, fake):
        self.address = spec["address"]
        self.user = spec.get("user", "")
        self.password = spec.get("password", "")
        self.mac = spec.get("mac", "").upper()
        self.root = spec["root"]
        self.refuse_login = spec.get("refuse_login", False)
        self.refuse_upload = spec.get("refuse_upload", False)
        self.delay = spec.get("delay_ms", 0) / 1000.0
        self.port = port
        self.fake = fake
        self.server = None
        self.sessions = set()
        for folder in ("Status", "Control", "Packages", "Schedules"):
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)

    def listening(self):
        return self.server is not None

    def switch_on(self):
        if self.server is None:
            handler = type("ViewerHandler", (Handler,), {"viewer": self})
            handler.authorizer = Authorizer(self)
            self.server = Server((self.address, self.port), handler, ioloop=self.fake.ioloop)
            self.port = self.server.address[1]
            if self.fake.ready:
                journal("%s ON" % self.address)

    def switch_off(self):
        if self.server is not None:
            self.server.close()
            self.server = None
            if self.fake.ready:
                journal("%s OFF" % self.address)
        # Sessions end after the answer that turned the viewer off has left.
        sessions = list(self.sessions)
        self.fake.ioloop.call_later(0.05, lambda: [s.close() for s in sessions if s.connected])


class Server(FTPServer):
    # The sockets of every viewer share one loop; the default limit counts
    # them all.
    max_cons = 0


class Authorizer(DummyAuthorizer):
    def __init__(self, viewer):
        DummyAuthorizer.__init__(self)
        self.viewer = viewer
        self.add_user(viewer.user or "anonymous", viewer.password, viewer.root,
                      perm="elr" if viewer.refuse_upload else "elradfmw")

    def validate_authentication(self, username, password, handler):
        if self.viewer.refuse_login:
            raise AuthenticationFailed("Login refused.")
        DummyAuthorizer.validate_authentication(self, username, password, handler)


class Handler(FTPHandler):
    viewer = None
    banner = "fake viewer ready"
    timeout = 60
    auth_failed_timeout = 0.05  # a refused login answers at once

    def on_connect(self):
        self.viewer.sessions.add(self)
        journal("%s CONNECT" % self.viewer.address)

    def on_disconnect(self):
        self.viewer.sessions.discard(self)

    def pre_process_command(self, line, cmd, arg):
        shown = "PASS ****" if cmd == "PASS" else line
        journal("%s CMD %s" % (self.viewer.address, shown))
        if self.viewer.delay > 0:
            self.ioloop.call_later(self.viewer.delay, FTPHandler.pre_process_command,
                                   self, line, cmd, arg)
        else:
            FTPHandler.pre_process_command(self, line, cmd, arg)

    def on_login(self, username):
        journal("%s LOGIN %s" % (self.viewer.address, username))

    def on_login_failed(self, username, password):
        journal("%s LOGIN REFUSED %s" % (self.viewer.address, username))

    def relative(self, path):
        return os.path.relpath(path, self.viewer.root)

    def on_file_sent(self, file):
        journal("%s SENT %s" % (self.viewer.address, self.relative(file)))

    def on_file_received(self, file):
        name = self.relative(file)
        journal("%s RECEIVED %s" % (self.viewer.address, name))
        if name == os.path.join("Control", "PowerOff.req"):
            self.viewer.switch_off()
        elif name == os.path.join("Control", "Reboot.req"):
            self.viewer.switch_off()
            self.ioloop.call_later(self.viewer.fake.reboot, self.viewer.switch_on)

    def ftp_RNTO(self, path):
        source = self._rnfr
        FTPHandler.ftp_RNTO(self, path)
        if source:
            journal("%s RENAMED %s -> %s" % (self.viewer.address, self.relative(source),
                                             self.relative(path)))


class WakeListener:
    """The UDP socket of the magic packets, driven by the FTP servers' loop."""

    def __init__(self, fake, port):
        self.fake = fake
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", port))
        self.sock.setblocking(False)
        self.port = self.sock.getsockname()[1]
        self._fileno = self.sock.fileno()
        fake.ioloop.register(self.sock.fileno(), self, fake.ioloop.READ)

    def readable(self):
        return True

    def writable(self):
        return False

    def handle_read_event(self):
        try:
            data = self.sock.recv(4096)
        except BlockingIOError:
            return
        mac = magic_packet_mac(data)
        if mac is None:
            journal("WAKE BAD %d bytes" % len(data))
            return
        targets = [v for v in self.fake.viewers if v.mac == mac]
        journal("WAKE %s %s" % (mac, targets[0].address if targets else "unknown"))
        for viewer in targets:
            viewer.switch_on()

    def handle_close(self):
        pass

    def handle_error(self):
        logging.exception("wake listener")

    def close(self):
        self.fake.ioloop.unregister(self.sock.fileno())
        self.sock.close()


def magic_packet_mac(data):
    if len(data) != 102 or data[:6] != b"\xff" * 6:
        return None
    mac = data[6:12]
    if data[6:] != mac * 16:
        return None
    return mac.hex().upper()


class Fake:
    def __init__(self, config):
        self.ioloop = IOLoop.instance()
        self.ready = False  # switches before the ready line are not journalled
        self.reboot = config.get("reboot_ms", 1000) / 1000.0
        port = config.get("port", 0)
        self.viewers = []
        for attempt in range(20):
            try:
                self.viewers = [Viewer(spec, port, self) for spec in config["viewers"]]
                self.start_all()
                break
            except OSError as error:
                # The port picked on the first address is taken on another.
                if error.errno != errno.EADDRINUSE or config.get("port", 0) != 0 or attempt == 19:
                    raise
                for viewer in self.viewers:
                    if viewer.server is not None:
                        viewer.server.close()
                port = 0
        self.wake = WakeListener(self, config.get("wake_port", 0))

    def start_all(self):
        port = self.viewers[0].port if self.viewers else 0
        for viewer in self.viewers:
            viewer.port = port
            viewer.server = None
            viewer.switch_on()
            port = viewer.port
        self.port = port

    def stop(self):
        self.ioloop.close()


def main():
    global JOURNAL
    with open(sys.argv[1], encoding="utf-8") as f:
        config = json.load(f)
    JOURNAL = open(config["journal"], "a", encoding="utf-8")
    logging.basicConfig(level=logging.ERROR)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    fake = Fake(config)
    for viewer, spec in zip(fake.viewers, config["viewers"]):
        if not spec.get("on", True):
            viewer.switch_off()
    fake.ready = True
    stopping = []
    signal.signal(signal.SIGTERM, lambda *args: stopping.append(True))
    fake.ioloop.call_later(config.get("lifetime", 120), lambda: stopping.append(True))
    print("READY port=%d wake=%d" % (fake.port, fake.wake.port), flush=True)
    try:
        # Short polls, so calls scheduled by a handler (a reboot's return)
        # run in time and a stop request is seen.
        while not stopping:
            fake.ioloop.loop(timeout=0.05, blocking=False)
    finally:
        journal("END")
        fake.stop()


if __name__ == "__main__":
    main()

"""A scripted service manager for tickwarden's tests: a Unix datagram socket
bound at a path, as systemd's notification socket, that logs every datagram
with the time it came and the sender's pid (SO_PASSCRED: the kernel adds
the sender's credentials, as it does for systemd). Python 3 standard library
only.

    with ScriptedManager(path) as manager:
        ... start the program ...
        manager.wait_for(lambda log: ARMED in manager.texts(), 30)
"""

import os
import socket
import struct
import threading
import time
from collections import namedtuple

# What tickwarden's test build sends (3 s rearms) and what it shows.
WAITING = "STATUS=OXA keep-alive: waiting"
ARMED = "WATCHDOG_USEC=3000000\nWATCHDOG=1\nSTATUS=OXA Apache PK: armed"
REARM = "WATCHDOG_USEC=3000000\nWATCHDOG=1"
CLOSED = "WATCHDOG_USEC=0\nSTATUS=OXA Apache PK: off"
# The test build's socket, inside "OXA-Files", and its pass in seconds.
SOCKET_NAME = "tickwarden-notify"
PASS_SECONDS = 1.0

# Bounds for waits on the log: generous, the machine may be busy.
WAIT = 30.0

Datagram = namedtuple("Datagram", "time pid text")
CREDENTIALS = struct.Struct("3i")
# Descriptors a datagram may bring along (systemd takes up to 768).
DESCRIPTORS = 16


class ScriptedManager:
    def __init__(self, path):
        self.path = path
        self._log = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
        self._socket.bind(path)
        # Root's program and another user's test alike may write to it.
        os.chmod(path, 0o777)
        self._socket.settimeout(0.05)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def close(self):
        """Stops, logs what is still queued and removes the socket: the log
        then holds everything sent before."""
        self._stop.set()
        self._thread.join(WAIT)
        self._socket.setblocking(False)
        while self._receive():
            pass
        self._socket.close()
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass

    def _run(self):
        while not self._stop.is_set():
            try:
                self._receive()
            except OSError:
                return

    def _receive(self):
        """Logs one datagram; False when none came."""
        try:
            data, ancillary, _, _ = self._socket.recvmsg(
                4096, socket.CMSG_SPACE(CREDENTIALS.size) + socket.CMSG_SPACE(DESCRIPTORS * 4))
        except (socket.timeout, BlockingIOError):
            return False
        pid = None
        for level, kind, value in ancillary:
            if level == socket.SOL_SOCKET and kind == socket.SCM_CREDENTIALS:
                pid = CREDENTIALS.unpack(value[:CREDENTIALS.size])[0]
            elif level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                # systemd closes what comes with a datagram ("BARRIER=1"
                # sends a pipe whose close its sender waits for).
                for index in range(len(value) // 4):
                    os.close(struct.unpack_from("i", value, 4 * index)[0])
        with self._lock:
            self._log.append(Datagram(time.monotonic(), pid, data.decode("latin-1")))
        return True

    def log(self):
        with self._lock:
            return list(self._log)

    def texts(self):
        return [entry.text for entry in self.log()]

    def wait_for(self, condition, timeout=WAIT):
        """True once condition(texts) holds; False after timeout seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition(self.texts()):
                return True
            time.sleep(0.05)
        return condition(self.texts())


def without_rearms(texts):
    """The texts with the rearms left out: the sequence of state changes."""
    return [text for text in texts if text != REARM]

"""tickwarden's test build under systemd itself, in a transient unit started
with NotifyAccess=all, its socket name in "OXA-Files" a link to systemd's own
socket: the watchdog it arms fails the unit with result "watchdog" once the
program is stopped (SIGSTOP); closed first (the switch off), it does not.
Needs systemd as PID 1 and root; skipped elsewhere, saying why."""

import itertools
import os
import signal
import subprocess
import time
import unittest

from scripted_manager import WAIT
from tickwarden_manager_test import SWITCH_OFF, SWITCH_ON, Installation

SYSTEMD_SOCKET = "/run/systemd/notify"
# The test build rearms for 3 seconds: three times that is plenty.
WATCHDOG_SECONDS = 3
_units = itertools.count()


def skip_reason():
    try:
        with open("/proc/1/comm") as comm:
            first = comm.read().strip()
    except OSError as error:
        return f"PID 1 cannot be read ({error})"
    if first != "systemd":
        return f"systemd is not PID 1 here (PID 1 is {first})"
    if os.geteuid() != 0:
        return "starting a transient system unit needs root"
    if not os.path.exists(SYSTEMD_SOCKET):
        return f"{SYSTEMD_SOCKET} is missing"
    return None


def wait_for(condition, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


class TransientUnitTest(unittest.TestCase):
    def setUp(self):
        reason = skip_reason()
        if reason:
            self.skipTest(reason)

    def start_unit(self, preferences):
        installation = Installation(preferences)
        self.addCleanup(installation.close)
        os.symlink(SYSTEMD_SOCKET, installation.socket_path)
        unit = f"oxa-tickwarden-test-{os.getpid()}-{next(_units)}.service"
        subprocess.run(["systemd-run", "--quiet", "--unit", unit, "-p", "NotifyAccess=all", installation.program],
                       check=True)
        self.addCleanup(self.remove_unit, unit)
        return installation, unit

    def remove_unit(self, unit):
        subprocess.run(["systemctl", "kill", "-s", "SIGCONT", unit], stderr=subprocess.DEVNULL)
        subprocess.run(["systemctl", "stop", unit], stderr=subprocess.DEVNULL)
        subprocess.run(["systemctl", "reset-failed", unit], stderr=subprocess.DEVNULL)

    @staticmethod
    def show(unit, name):
        return subprocess.run(["systemctl", "show", "-p", name, "--value", unit], stdout=subprocess.PIPE,
                              text=True, check=True).stdout.strip()

    def test_a_stopped_program_fails_the_unit_by_its_watchdog(self):
        _, unit = self.start_unit(SWITCH_ON)
        self.assertTrue(wait_for(lambda: self.show(unit, "StatusText") == "OXA Apache PK: armed"),
                        self.show(unit, "StatusText"))
        os.kill(int(self.show(unit, "MainPID")), signal.SIGSTOP)
        self.assertTrue(wait_for(lambda: self.show(unit, "Result") == "watchdog"),
                        (self.show(unit, "ActiveState"), self.show(unit, "Result")))

    def test_closed_first_the_watchdog_no_longer_acts(self):
        installation, unit = self.start_unit(SWITCH_ON)
        self.assertTrue(wait_for(lambda: self.show(unit, "StatusText") == "OXA Apache PK: armed"))
        installation.write_preferences(SWITCH_OFF)
        self.assertTrue(wait_for(lambda: self.show(unit, "StatusText") == "OXA Apache PK: off"),
                        self.show(unit, "StatusText"))
        os.kill(int(self.show(unit, "MainPID")), signal.SIGSTOP)
        time.sleep(3 * WATCHDOG_SECONDS)
        self.assertEqual((self.show(unit, "ActiveState"), self.show(unit, "Result")), ("active", "success"))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""tickwarden's test build against a scripted service manager: the
datagrams it sends, when, from which process, and how it ends. The program
runs as mod_oxa starts it: through a link named "tickwarden" in a temporary
"OXA-Files", argv[0] that link's path, an empty environment."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from scripted_manager import (ARMED, CLOSED, PASS_SECONDS, REARM, SOCKET_NAME, WAIT, WAITING, ScriptedManager,
                              without_rearms)

TEST_BUILD = os.environ["TICKWARDEN_TEST_BUILD"]
SWITCH_ON = '<OXA2>\n\tPowerKey="yes"\n</OXA2>\n'
SWITCH_OFF = '<OXA2>\n\tPowerKey="no"\n</OXA2>\n'


class Installation:
    """A temporary "OXA-Files" with the test build linked in, its preferences
    file, and the program once started."""

    def __init__(self, preferences):
        self.folder = tempfile.mkdtemp(prefix="tickwarden-")
        self.support = os.path.join(self.folder, "oxa", "OXA-Files")
        os.makedirs(self.support)
        self.program = os.path.join(self.support, "tickwarden")
        os.symlink(TEST_BUILD, self.program)
        self.socket_path = os.path.join(self.support, SOCKET_NAME)
        self.process = None
        if preferences is not None:
            self.write_preferences(preferences)

    def write_preferences(self, text):
        path = os.path.join(self.support, "OXA-Preferences")
        with open(path + ".new", "w") as prefs:
            prefs.write(text)
        os.rename(path + ".new", path)

    def manager(self):
        return ScriptedManager(self.socket_path)

    def start(self):
        self.process = subprocess.Popen([self.program], env={}, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return self.process

    def finish(self, timeout=WAIT):
        """The exit status, and what the program printed (both streams)."""
        output, errors = self.process.communicate(timeout=timeout)
        return self.process.returncode, output + errors

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class ManagerTest(unittest.TestCase):
    def install(self, preferences):
        installation = Installation(preferences)
        self.addCleanup(installation.close)
        return installation

    def test_switch_off_at_start_sends_only_the_waiting_status(self):
        installation = self.install(SWITCH_OFF)
        with installation.manager() as manager:
            process = installation.start()
            self.assertTrue(manager.wait_for(lambda texts: texts == [WAITING]))
            time.sleep(4 * PASS_SECONDS)
            self.assertEqual(manager.texts(), [WAITING])
            self.assertEqual([entry.pid for entry in manager.log()], [process.pid])
            process.terminate()
            self.assertEqual(installation.finish(), (0, b""))
        self.assertEqual(manager.texts(), [WAITING])

    def test_switch_on_at_start_arms_and_rearms_each_pass(self):
        installation = self.install(SWITCH_ON)
        with installation.manager() as manager:
            process = installation.start()
            self.assertTrue(manager.wait_for(lambda texts: texts.count(REARM) >= 3))
            log = manager.log()
            self.assertEqual([entry.text for entry in log[:3]], [WAITING, ARMED, REARM])
            self.assertEqual(without_rearms(manager.texts()), [WAITING, ARMED])
            self.assertEqual({entry.pid for entry in log}, {process.pid})
            # One rearm per pass: never two in less than a pass.
            rearms = [entry.time for entry in log if entry.text == REARM]
            self.assertGreater(min(later - earlier for earlier, later in zip(rearms, rearms[1:])),
                               0.9 * PASS_SECONDS)
            process.terminate()
            self.assertEqual(installation.finish(), (0, b""))
            self.assertTrue(manager.wait_for(lambda texts: texts[-1] == CLOSED), manager.texts())

    def test_switch_turned_on_then_off(self):
        installation = self.install(SWITCH_OFF)
        with installation.manager() as manager:
            process = installation.start()
            self.assertTrue(manager.wait_for(lambda texts: texts == [WAITING]))
            installation.write_preferences(SWITCH_ON)
            self.assertTrue(manager.wait_for(lambda texts: texts.count(REARM) >= 2))
            self.assertEqual(manager.texts()[:3], [WAITING, ARMED, REARM])
            installation.write_preferences(SWITCH_OFF)
            self.assertTrue(manager.wait_for(lambda texts: CLOSED in texts))
            closed = len(manager.texts())
            time.sleep(4 * PASS_SECONDS)
            # Off: nothing more, not even a rearm.
            self.assertEqual(len(manager.texts()), closed)
            self.assertEqual(without_rearms(manager.texts()), [WAITING, ARMED, CLOSED])
            process.terminate()
            self.assertEqual(installation.finish(), (0, b""))
        self.assertEqual(len(manager.texts()), closed)

    def test_termination_signals_close_an_armed_watchdog_and_exit_0(self):
        armed = lambda texts: REARM in texts
        waiting = lambda texts: texts == [WAITING]
        cases = [("armed", SWITCH_ON, armed, number, [WAITING, ARMED, CLOSED])
                 for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGABRT)]
        cases.append(("not armed", SWITCH_OFF, waiting, signal.SIGTERM, [WAITING]))
        for name, preferences, ready, number, expected in cases:
            with self.subTest(name, signal=number.name):
                installation = self.install(preferences)
                with installation.manager() as manager:
                    process = installation.start()
                    self.assertTrue(manager.wait_for(ready))
                    process.send_signal(number)
                    self.assertEqual(installation.finish(), (0, b""))
                    # The process has ended; what it sent may still wait to be read.
                    self.assertTrue(manager.wait_for(lambda texts: without_rearms(texts) == expected),
                                    manager.texts())

    def test_termination_while_waiting_for_the_manager(self):
        installation = self.install(SWITCH_ON)
        process = installation.start()
        time.sleep(2 * PASS_SECONDS)
        process.terminate()
        self.assertEqual(installation.finish(), (0, b""))

    def test_manager_gone_while_armed_ends_with_status_1(self):
        installation = self.install(SWITCH_ON)
        manager = installation.manager()
        try:
            process = installation.start()
            self.assertTrue(manager.wait_for(lambda texts: REARM in texts))
        finally:
            manager.close()
        self.assertEqual(installation.finish(), (1, b""))
        self.assertEqual(without_rearms(manager.texts()), [WAITING, ARMED])

    def test_manager_that_appears_after_start(self):
        installation = self.install(SWITCH_ON)
        process = installation.start()
        # The test build looks for the socket every second.
        time.sleep(3 * PASS_SECONDS)
        self.assertIsNone(process.poll())
        with installation.manager() as manager:
            self.assertTrue(manager.wait_for(lambda texts: texts.count(REARM) >= 2))
            self.assertEqual(without_rearms(manager.texts()), [WAITING, ARMED])
            process.terminate()
            self.assertEqual(installation.finish(), (0, b""))
            self.assertTrue(manager.wait_for(lambda texts: texts[-1] == CLOSED), manager.texts())


class SystemdClientTest(unittest.TestCase):
    """The scripted manager reads systemd's own client as it reads tickwarden."""

    @unittest.skipUnless(shutil.which("systemd-notify"), "systemd-notify is not installed")
    def test_systemd_notify_is_logged_with_its_sender(self):
        folder = tempfile.mkdtemp(prefix="tickwarden-")
        self.addCleanup(shutil.rmtree, folder, True)
        with ScriptedManager(os.path.join(folder, "notify")) as manager:
            notify = subprocess.Popen(["systemd-notify", "WATCHDOG=1"],
                                      env={"NOTIFY_SOCKET": manager.path, "PATH": os.environ.get("PATH", "")})
            self.assertEqual(notify.wait(WAIT), 0)
            self.assertTrue(manager.wait_for(lambda texts: texts != []))
            first = manager.log()[0]
            self.assertEqual(first.text, "WATCHDOG=1")
            # It speaks for its parent where the kernel lets it (root), else for itself.
            self.assertIn(first.pid, (os.getpid(), notify.pid))


if __name__ == "__main__":
    unittest.main(verbosity=2)

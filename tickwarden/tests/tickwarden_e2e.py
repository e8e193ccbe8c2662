"""tickwarden through a real Apache on 127.0.0.1: mod_oxa starts the test
build installed at "OXA-Files/tickwarden" (a link, as the install makes it),
the server settings page switches the keep-alive on, the scripted manager
logs the arm and the rearms, and stopping Apache closes the watchdog and
ends the program with status 0, signalling nothing else."""

import ctypes
import os
import subprocess
import unittest

from oxa_e2e import OXAServer, main, wait_for
from scripted_manager import ARMED, CLOSED, REARM, SOCKET_NAME, WAIT, WAITING, ScriptedManager, without_rearms

TEST_BUILD = os.environ["TICKWARDEN_TEST_BUILD"]
PR_SET_CHILD_SUBREAPER = 36


def adopt_orphans():
    """Makes this process the reaper of its orphaned descendants: Apache's
    parent detaches, and tickwarden, its child, comes here when it exits,
    so that its exit status can be read."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def exit_status(pid, timeout=WAIT):
    """The exit status of a process that this one reaps; None while it runs."""
    found = []

    def reaped():
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            found.append(os.waitstatus_to_exitcode(status))
        return bool(found)
    wait_for(reaped, timeout)
    return found[0] if found else None


class KeepAliveThroughApache(unittest.TestCase):
    def test_settings_page_switch_arms_and_stop_closes(self):
        adopt_orphans()
        bystander = subprocess.Popen(["sleep", "300"])
        self.addCleanup(bystander.wait)
        self.addCleanup(bystander.kill)
        with OXAServer(modules=[], keep_alive=TEST_BUILD) as server:
            with ScriptedManager(os.path.join(server.support_folder, SOCKET_NAME)) as manager:
                # Off: found the manager, sends nothing more.
                self.assertTrue(manager.wait_for(lambda texts: texts == [WAITING]), manager.texts())
                program = manager.log()[0].pid
                self.assertNotIn(program, server.server_pids())
                # Started as its own path, through the link: that is how it found "OXA-Files".
                with open(f"/proc/{program}/cmdline", "rb") as cmdline:
                    self.assertEqual(cmdline.read(), os.path.join(server.support_folder, "tickwarden").encode() + b"\0")

                page = server.admin_page("MSet", {"OXAAdmin_SrvSet_Function": "Save", "OXAAdmin_pkuse": "on"})
                self.assertIn('name="OXAAdmin_pkuse" checked>', page)
                self.assertTrue(manager.wait_for(lambda texts: texts.count(REARM) >= 2), manager.texts())
                self.assertEqual(manager.texts()[:3], [WAITING, ARMED, REARM])

                server.stop()
                self.assertTrue(manager.wait_for(lambda texts: CLOSED in texts), manager.texts())
                self.assertEqual(without_rearms(manager.texts()), [WAITING, ARMED, CLOSED])
                self.assertEqual({entry.pid for entry in manager.log()}, {program})
                self.assertEqual(exit_status(program), 0)
        self.assertIsNone(bystander.poll(), "a process that the server did not start was signalled")


if __name__ == "__main__":
    main()

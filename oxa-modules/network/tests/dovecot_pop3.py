"""Debian's dovecot-pop3d as a real POP3 peer for the tests: a private
configuration in a temporary folder (base, state and log there), POP3 only
on 127.0.0.1 and a free port, a passwd-file with plain passwords and one
Maildir per user. Run as root it starts under the account "nobody" on a
folder that account owns, since its login process refuses to run as root.

    with DovecotPOP3({"anna": "s3cret"}) as server:
        server.deliver("anna", "m1", b"Subject: x\\n\\nbody\\n")
        ... POP3 to 127.0.0.1:server.port ...
        server.messages("anna")   # the file names left in the Maildir
"""

import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time

DOVECOT = "/usr/sbin/dovecot"
START_WAIT = 15.0


def available():
    return os.path.exists(DOVECOT) and os.path.exists("/usr/lib/dovecot/pop3")


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class DovecotPOP3:
    def __init__(self, users):
        self.users = users
        self.folder = None
        self.port = None
        self.process = None

    def _account(self):
        if os.geteuid() == 0:
            entry = pwd.getpwnam("nobody")
        else:
            entry = pwd.getpwuid(os.geteuid())
        return entry

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="oxa-dovecot-")
        os.chmod(self.folder, 0o755)
        account = self._account()
        import grp
        group = grp.getgrgid(account.pw_gid).gr_name
        self.port = _free_port()
        for sub in ("run", "state", "home"):
            os.makedirs(os.path.join(self.folder, sub))
        with open(os.path.join(self.folder, "passwd"), "w") as passwd:
            for user, password in self.users.items():
                passwd.write(f"{user}:{{PLAIN}}{password}\n")
                for sub in ("cur", "new", "tmp"):
                    os.makedirs(os.path.join(self.maildir(user), sub))
        config = f"""base_dir = {self.folder}/run
state_dir = {self.folder}/state
log_path = {self.folder}/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
default_login_user = {account.pw_name}
default_internal_user = {account.pw_name}
default_internal_group = {group}
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
service pop3-login {{
  chroot =
  inet_listener pop3 {{
    port = {self.port}
  }}
}}
service imap-login {{
  inet_listener imap {{
    port = 0
  }}
}}
service anvil {{
  chroot =
}}
passdb {{
  driver = passwd-file
  args = {self.folder}/passwd
}}
userdb {{
  driver = static
  args = uid={account.pw_uid} gid={account.pw_gid} home={self.folder}/home/%u
}}
"""
        self.config = os.path.join(self.folder, "dovecot.conf")
        with open(self.config, "w") as file:
            file.write(config)
        self._hand_over()
        command = [DOVECOT, "-F", "-c", self.config]
        if os.geteuid() == 0:
            command = ["runuser", "-u", account.pw_name, "--"] + command
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("dovecot did not start: " + self.process.stderr.read().decode()
                                   + self.log())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1) as probe:
                    if probe.recv(100).startswith(b"+OK"):
                        return self
            except OSError:
                time.sleep(0.1)
        self.__exit__(None, None, None)
        raise RuntimeError("dovecot did not answer: " + self.log())

    def _hand_over(self):
        if os.geteuid() != 0:
            return
        account = self._account()
        for root, folders, files in os.walk(self.folder):
            for name in [root] + [os.path.join(root, item) for item in folders + files]:
                os.chown(name, account.pw_uid, account.pw_gid)

    def __exit__(self, *exception):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        if self.process:
            self.process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def maildir(self, user):
        return os.path.join(self.folder, "home", user, "Maildir")

    def deliver(self, user, name, message):
        """Puts a message (bytes, LF or CRLF lines) into the user's new mail."""
        path = os.path.join(self.maildir(user), "new", f"{name}.oxatest")
        with open(path, "wb") as file:
            file.write(message)
        self._hand_over()

    def messages(self, user):
        """The names (as delivered) of the messages left in the Maildir."""
        names = []
        for sub in ("new", "cur"):
            for entry in os.listdir(os.path.join(self.maildir(user), sub)):
                names.append(entry.split(".oxatest")[0])
        return sorted(names)

    def log(self):
        try:
            with open(os.path.join(self.folder, "dovecot.log")) as file:
                return file.read()
        except OSError:
            return ""

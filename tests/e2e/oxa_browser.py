"""Headless Chromium for the end-to-end tests, driven over the DevTools
protocol through a pipe (--remote-debugging-pipe: commands go in on the
browser's descriptor 3, answers and events come out on 4, each message one
JSON text ended by a NUL byte). Python 3 standard library only.

    with Browser(headers={"Authorization": basic_credentials("admin", "KVQ")}) as browser:
        browser.open(server.url("/serveradmin.oxa"))
        browser.click('input[name="OXAAdmin_LogLevelNote"]')
        browser.screenshot(os.path.join(output_folder(), "settings.png"))

The browser is Debian's `chromium` (OXA_E2E_CHROMIUM names another). When
it is missing, chromium_or_skip() skips the test, except where a browser
must be there (OXA_E2E_REQUIRE_CHROMIUM or CI set): then it fails.
"""

import base64
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

COMMAND_TIMEOUT = 30.0
LOAD_TIMEOUT = 30.0
CLOSE_TIMEOUT = 10.0


def chromium_program():
    return os.environ.get("OXA_E2E_CHROMIUM") or shutil.which("chromium")


def chromium_or_skip(test):
    """The browser's path; skips the test when there is none, fails instead
    where one is required."""
    program = chromium_program()
    if program:
        return program
    if os.environ.get("OXA_E2E_REQUIRE_CHROMIUM") or os.environ.get("CI"):
        test.fail("chromium is required here but was not found (scripts/install-deps.sh installs it)")
    raise unittest.SkipTest("chromium is not installed")


def output_folder():
    """The test's output folder in the build tree (OXA_E2E_OUTPUT), made
    when missing; a temporary folder when the test runs outside CTest."""
    folder = os.environ.get("OXA_E2E_OUTPUT") or os.path.join(tempfile.gettempdir(), "oxa-e2e-output")
    os.makedirs(folder, exist_ok=True)
    return folder


class BrowserError(Exception):
    pass


class Browser:
    """One headless Chromium with one page, its requests carrying the given
    extra headers. Always closed again (the process killed after
    CLOSE_TIMEOUT)."""

    def __init__(self, headers=None, program=None, width=1100, height=900):
        self.headers = headers or {}
        self.program = program or chromium_program()
        self.width = width
        self.height = height
        self.process = None
        self.profile = None
        self._to_browser = None
        self._from_browser = None
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self.session = None

    # Life cycle ------------------------------------------------------------
    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="oxa-chromium-")
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def _start(self):
        browser_reads, we_write = os.pipe()
        we_read, browser_writes = os.pipe()

        def descriptors():
            # Out of the way first: either end may itself be 3 or 4.
            reads = fcntl.fcntl(browser_reads, fcntl.F_DUPFD, 10)
            writes = fcntl.fcntl(browser_writes, fcntl.F_DUPFD, 10)
            os.dup2(reads, 3)
            os.dup2(writes, 4)

        arguments = [self.program, "--headless", "--remote-debugging-pipe", f"--user-data-dir={self.profile}",
                     "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-dev-shm-usage",
                     "--disable-extensions", "--disable-background-networking", "--disable-sync",
                     "--password-store=basic", "--use-mock-keychain", "--hide-scrollbars",
                     f"--window-size={self.width},{self.height}", "about:blank"]
        # The sandbox needs user namespaces, which containers (and root) often
        # lack; the browser only ever sees the test's own pages.
        arguments.insert(1, "--no-sandbox")
        try:
            # A session of its own: the browser and its helper processes can
            # be stopped together.
            self.process = subprocess.Popen(arguments, pass_fds=(3, 4), preexec_fn=descriptors,
                                            start_new_session=True, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(browser_reads)
            os.close(browser_writes)
        self._to_browser = we_write
        self._from_browser = we_read

        targets = self.command("Target.getTargets")["targetInfos"]
        page = next((t for t in targets if t["type"] == "page"), None)
        target_id = page["targetId"] if page else self.command("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.command("Target.attachToTarget", targetId=target_id, flatten=True)["sessionId"]
        self.command("Page.enable")
        self.command("Runtime.enable")
        self.command("Network.enable")
        if self.headers:
            self.command("Network.setExtraHTTPHeaders", headers=self.headers)

    def close(self):
        if self.process is not None:
            try:
                if self.process.poll() is None and self._to_browser is not None:
                    self._send({"id": self._new_id(), "method": "Browser.close"})
            except OSError:
                pass
            try:
                self.process.wait(CLOSE_TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
            self.process = None
        for descriptor in (self._to_browser, self._from_browser):
            if descriptor is not None:
                os.close(descriptor)
        self._to_browser = self._from_browser = None
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    # Protocol --------------------------------------------------------------
    def _new_id(self):
        self._next_id += 1
        return self._next_id

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            written = os.write(self._to_browser, data)
            data = data[written:]

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise BrowserError("no answer from chromium in time")
            ready, _, _ = select.select([self._from_browser], [], [], remaining)
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                raise BrowserError("chromium closed its pipe")
            self._buffer += chunk
        message, _, self._buffer = self._buffer.partition(b"\0")
        return json.loads(message)

    def command(self, method, timeout=COMMAND_TIMEOUT, **parameters):
        """Sends one command (to the page once attached) and returns its result."""
        number = self._new_id()
        message = {"id": number, "method": method, "params": parameters}
        if self.session and not method.startswith(("Target.", "Browser.")):
            message["sessionId"] = self.session
        self._send(message)
        deadline = time.monotonic() + timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == number:
                if "error" in answer:
                    raise BrowserError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self._events.append(answer)

    def wait_for_event(self, method, timeout=LOAD_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            for index, event in enumerate(self._events):
                if event["method"] == method:
                    del self._events[index]
                    return event.get("params", {})
            answer = self._receive(deadline)
            if "method" in answer:
                self._events.append(answer)

    # Pages -----------------------------------------------------------------
    def open(self, url):
        """Loads the page and waits until it has loaded."""
        self._events.clear()
        result = self.command("Page.navigate", url=url)
        if result.get("errorText"):
            raise BrowserError(f"{url}: {result['errorText']}")
        self.wait_for_event("Page.loadEventFired")

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page."""
        result = self.command("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def click(self, selector, then_loads=False):
        """Clicks the middle of the element as a user would, with the mouse;
        waits for the next page when the click submits or follows a link."""
        box = self.evaluate(
            "(() => { const e = document.querySelector(%s); if (!e) return null;"
            " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
        if box is None:
            raise BrowserError(f"nothing matches {selector}")
        x, y = box
        if then_loads:
            self._events.clear()
        for kind in ("mousePressed", "mouseReleased"):
            self.command("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        if then_loads:
            self.wait_for_event("Page.loadEventFired")

    def type(self, selector, text):
        """Clicks into the field and types the text."""
        self.click(selector)
        self.command("Input.insertText", text=text)

    def screenshot(self, path):
        """A PNG of the whole page."""
        data = self.command("Page.captureScreenshot", format="png", captureBeyondViewport=True)["data"]
        with open(path, "wb") as picture:
            picture.write(base64.b64decode(data))
        return path

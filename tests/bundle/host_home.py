"""A throw-away home in which the bundle's launcher starts the demo host.

Shared by the tests that drive the running host: its data home apart from HOME (both sides have
to follow XDG_DATA_HOME to meet), its log, bounded waits that show the log when they fail, and
an end by the host's own process id."""

import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from test_bundle import GROUP, LAUNCHER

# Every wait is bounded; a host that a failed run leaves behind ends by itself after this long.
WAIT_SECONDS = 30
HOST_SECONDS = 300  # far beyond what the slowest run under sanitizers and load takes


class HostHome(unittest.TestCase):
    def setUp(self):
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        self.home = Path(home.name)
        self.root = self.home / "data" / "group-containers" / GROUP
        self.widgets = self.root / "widgets"
        self.log = self.home / "host.log"
        self.log.touch()
        self.host = None

    def base_environment(self):
        return {"HOME": str(self.home), "XDG_DATA_HOME": str(self.home / "data"),
                "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                "TAVRINEL_DEMO_SECONDS": str(HOST_SECONDS)}

    def start_host(self, environment):
        with open(self.log, "ab") as log:
            self.host = subprocess.Popen([str(LAUNCHER)], cwd=self.home, env=environment,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.addCleanup(self.stop_host)

    def stop_host(self):
        if self.host.poll() is None:
            self.host.terminate()
            try:
                self.host.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.host.kill()
                self.host.wait()
        return self.host.returncode

    def wait_until(self, condition, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while not condition():
            if self.host is not None and self.host.poll() is not None:
                self.fail(f"the host ended (status {self.host.returncode}) before {what}; "
                          f"its log:\n{self.log.read_text()}")
            if time.monotonic() > deadline:
                self.fail(f"waited {WAIT_SECONDS} s in vain for {what}; "
                          f"the host's log:\n{self.log.read_text()}")
            time.sleep(0.05)

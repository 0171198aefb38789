#!/usr/bin/env python3
"""widgetd's resident memory at rest with eight placed widgets (one per slot, medium) beside
conky's (Debian's conky-std drawing a few text lines every second in an X window), both running
in the same run, under a private Xvfb.

usage: bench/resident_vs_conky.py <build folder> [--seconds 20] [--samples 5]

widgetd runs on a private bus with throw-away XDG folders and the examples as the group
container; its extension is let go 2 s after the last round, so at rest widgetd is alone. Both
programs run side by side for the whole period; the resident memory (VmRSS) of each is sampled
`samples` times over the last half of it, and the ratio widgetd / conky of each sample is
printed with its minimum and maximum."""

import argparse
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from processes import children

SOURCE = Path(__file__).resolve().parent.parent
GROUP = "7KQ2T4VRNL.app.tavrinel"

CONKY_CONFIG = """conky.config = {
    out_to_x = true, out_to_console = false, own_window = true, own_window_type = 'normal',
    update_interval = 1, background = false, double_buffer = true, use_xft = true,
    font = 'DejaVu Sans:size=10', minimum_width = 300, minimum_height = 120,
}
conky.text = [[
${time %H:%M:%S}
Uptime: $uptime
CPU: $cpu%  RAM: $mem / $memmax
Load: $loadavg
]]
"""


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_xvfb():
    """A private X display, waited for through -displayfd."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[write],
                              stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def widgetd_list(widgetd, env):
    return json.loads(subprocess.run([str(widgetd), "list"], env=env, check=True,
                                     capture_output=True, text=True).stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--samples", type=int, default=5)
    args = parser.parse_args()
    if not shutil.which("conky"):
        raise SystemExit("conky is missing: apt-get install conky-std")
    build = Path(args.build).resolve()
    widgetd = build / "platform" / "widgetd" / "program" / "widgetd"
    extension = build / "extension" / "TavrinelWidgets"

    with tempfile.TemporaryDirectory() as folder:
        home = Path(folder)
        (home / "data" / "group-containers").mkdir(parents=True)
        (home / "data" / "group-containers" / GROUP).symlink_to(SOURCE / "examples")
        (home / "conky.conf").write_text(CONKY_CONFIG)
        env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
                   XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_STATE_HOME=str(home / "state"))
        started = []
        bus_pid = None
        try:
            xvfb, display = start_xvfb()
            started.append(xvfb)
            env["DISPLAY"] = display
            bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                                  "--print-pid=1"], env=env, capture_output=True, text=True,
                                 check=True).stdout.split()
            env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
            bus_pid = int(bus[1])
            conky = subprocess.Popen(["conky", "-c", str(home / "conky.conf")], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            started.append(conky)
            host = subprocess.Popen([str(widgetd), "serve", "--extension", str(extension),
                                     "--idle-exit", "2"], env=env, stderr=subprocess.DEVNULL)
            started.append(host)
            deadline = time.monotonic() + 30
            while True:
                try:
                    widgetd_list(widgetd, env)
                    break
                except subprocess.CalledProcessError:
                    if time.monotonic() > deadline:
                        raise SystemExit("widgetd did not come up")
                    time.sleep(0.1)
            for slot in range(1, 9):
                subprocess.run([str(widgetd), "place", f"tavrinel.slot.{slot}", "medium"],
                               env=env, check=True, capture_output=True)
            while not all(widget["picture"] for widget in widgetd_list(widgetd, env)):
                if time.monotonic() > deadline:
                    raise SystemExit("the pictures did not come")
                time.sleep(0.1)
            while children(host.pid):  # the extension lets go
                time.sleep(0.1)
            if conky.poll() is not None:
                raise SystemExit("conky ended")
            time.sleep(args.seconds / 2)
            ratios = []
            for sample in range(args.samples):
                time.sleep(args.seconds / 2 / args.samples)
                ours, theirs = resident_kib(host.pid), resident_kib(conky.pid)
                ratios.append(ours / theirs)
                print(f"sample {sample + 1}: widgetd {ours / 1024:.1f} MiB, "
                      f"conky {theirs / 1024:.1f} MiB, ratio {ours / theirs:.2f}")
            print(f"widgetd / conky resident at rest: min {min(ratios):.2f}, "
                  f"max {max(ratios):.2f}   (goal: at most 1)")
        finally:
            for process in reversed(started):
                process.send_signal(signal.SIGTERM)
                process.wait()
            if bus_pid:
                os.kill(bus_pid, signal.SIGTERM)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""widgetd at rest: with eight placed widgets (one per slot, medium), how often does it wake up
and how much processor time does it use between policy dates; and the resident memory of
widgetd and of its warm extension.

usage: bench/widgetd_idle.py <build folder> [--seconds 60]

Runs on a private bus with throw-away XDG folders and the examples as the group container. The
extension is let go 2 s after the last round (--idle-exit 2) so that the idle period starts
soon; the timelines ask again after 30 minutes, far beyond the measured period."""

import argparse
import json
import os
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from processes import children

SOURCE = Path(__file__).resolve().parent.parent
GROUP = "7KQ2T4VRNL.app.tavrinel"


def status(pid, field):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def wakeups(pid):
    """Context switches of each thread, by thread id, and processor time in clock ticks."""
    switches = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            switches[task] = (status(f"{pid}/task/{task}", "voluntary_ctxt_switches") +
                              status(f"{pid}/task/{task}", "nonvoluntary_ctxt_switches"))
        except FileNotFoundError:
            pass
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return switches, int(fields[11]) + int(fields[12])


def owned(env, name):
    answer = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                             "--object-path", "/org/freedesktop/DBus", "--method",
                             "org.freedesktop.DBus.NameHasOwner", name],
                            env=env, capture_output=True, text=True)
    return answer.returncode == 0 and "true" in answer.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    build = Path(args.build).resolve()
    widgetd = build / "platform" / "widgetd" / "program" / "widgetd"
    extension = build / "extension" / "TavrinelWidgets"
    missing = [str(program) for program in (widgetd, extension) if not program.is_file()]
    if missing:
        raise SystemExit(f"not built: {', '.join(missing)}\n"
                         f"  cmake --preset release && cmake --build --preset release")

    with tempfile.TemporaryDirectory() as folder:
        home = Path(folder)
        (home / "data" / "group-containers").mkdir(parents=True)
        (home / "data" / "group-containers" / GROUP).symlink_to(SOURCE / "examples")
        env = dict(os.environ, XDG_DATA_HOME=str(home / "data"),
                   XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_STATE_HOME=str(home / "state"))
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], env=env, capture_output=True, text=True,
                             check=True).stdout.split()
        host = None
        # Whatever fails from here on, the bus and the host are ended by their process ids.
        try:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
            host = subprocess.Popen([str(widgetd), "serve", "--extension", str(extension),
                                     "--idle-exit", "2"], env=env, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 30
            while not owned(env, "app.tavrinel.WidgetHost1"):
                if host.poll() is not None or time.monotonic() > deadline:
                    raise SystemExit("widgetd did not come on the bus")
                time.sleep(0.05)
            for slot in range(1, 9):
                subprocess.run([str(widgetd), "place", f"tavrinel.slot.{slot}", "medium"],
                               env=env, check=True, capture_output=True)
            placed = json.loads(subprocess.run([str(widgetd), "list"], env=env, check=True,
                                               capture_output=True, text=True).stdout)
            deadline = time.monotonic() + 30
            while not all(widget["picture"] for widget in placed):
                if time.monotonic() > deadline:
                    raise SystemExit("the pictures did not come")
                time.sleep(0.1)
                placed = json.loads(subprocess.run([str(widgetd), "list"], env=env, check=True,
                                                   capture_output=True, text=True).stdout)
            warm = children(host.pid)
            extension_rss = status(warm[0], "VmRSS") if warm else 0
            while children(host.pid):
                time.sleep(0.1)
            host_rss = status(host.pid, "VmRSS")
            time.sleep(0.5)
            before = wakeups(host.pid)
            time.sleep(args.seconds)
            after = wakeups(host.pid)
            print(f"widgets placed:                 {len(placed)}")
            print(f"idle period:                    {args.seconds:.0f} s")
            # A thread that ended in between took its count with it; a new one brings all of its.
            switched = sum(count - before[0].get(task, 0) for task, count in after[0].items())
            print(f"threads before, after:          {len(before[0])}, {len(after[0])}")
            print(f"context switches (all threads): {switched}")
            print(f"processor time:                 {after[1] - before[1]} clock ticks")
            print(f"widgetd resident memory:        {host_rss / 1024:.1f} MiB")
            print(f"warm extension resident memory: {extension_rss / 1024:.1f} MiB")
        finally:
            if host is not None and host.poll() is None:
                host.send_signal(signal.SIGTERM)
                try:
                    host.wait(10)
                except subprocess.TimeoutExpired:
                    host.kill()
                    host.wait()
            os.kill(int(bus[1]), signal.SIGTERM)


if __name__ == "__main__":
    main()

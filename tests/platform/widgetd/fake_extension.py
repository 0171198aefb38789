#!/usr/bin/env python3
"""A widget extension in serve mode whose answers come from a JSON script, read afresh for every
request (so a test can change them while the host runs). Every request is appended to a log.

FAKE_EXTENSION_SCRIPT names the script: {"configurations": [...], "timelines": {kind: {"offsets":
[seconds from now, ...], "policy": "atEnd" | "never" | {"afterOffset": seconds}}}, "links":
{link map}, "delays": {command: seconds}}; a delay holds the answer back after the request
is logged, so that a test can act while the host waits for it. FAKE_EXTENSION_LOG names the
log: one JSON request per line, with the pid of the process that was asked. A picture holds
the kind and entry it was asked for."""

import json
import os
import sys
import time

PICTURE = b"\x89PNG\r\n\x1a\nfake"


def answer(request, script):
    command = request.get("command")
    if command == "configurations":
        return {"ok": True, "result": script["configurations"]}, b""
    if command == "timeline":
        timeline = script["timelines"].get(request.get("kind"))
        if timeline is None:
            return {"ok": False, "error": "tipo desconhecido"}, b""
        now = time.time()
        dates = [now + offset for offset in timeline["offsets"]]
        entries = [{"date": date, "index": index} for index, date in enumerate(dates)]
        policy = timeline["policy"]
        if isinstance(policy, dict):
            policy = {"after": now + policy["afterOffset"]}
        return {"ok": True, "result": {"entries": entries, "dates": dates, "policy": policy}}, b""
    if command == "render":
        picture = PICTURE + json.dumps([request.get("kind"), request.get("entry")]).encode()
        return {"ok": True, "links": script["links"], "bytes": len(picture)}, picture
    return {"ok": False, "error": "comando desconhecido"}, b""


def main():
    out = sys.stdout.buffer
    for line in sys.stdin.buffer:
        request = json.loads(line)
        with open(os.environ["FAKE_EXTENSION_LOG"], "a") as log:
            log.write(json.dumps(dict(request, pid=os.getpid())) + "\n")
        with open(os.environ["FAKE_EXTENSION_SCRIPT"]) as file:
            script = json.load(file)
        time.sleep(script.get("delays", {}).get(request.get("command"), 0))
        header, payload = answer(request, script)
        out.write(json.dumps(header).encode() + b"\n" + payload)
        out.flush()


if __name__ == "__main__":
    main()

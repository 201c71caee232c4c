#!/usr/bin/env python3
"""Kills the program with SIGKILL at random moments of 60 MiB saves and
checks, at each next start, what the data folder holds: the data file must be
the content before the save or the saved one, the backup one of the stored
contents, and no temporary file may be left once the program has started.
Then the same kills with a data file the program cannot read (a folder, or a
link that leads to itself, in its place): every start must answer the page
that the file could not be read (never that there is none yet), and the
kills and starts must leave the thing in its place as it was.

Usage: python3 bench/crash_campaign.py [kills] [path/to/aquor]
       (default 200 kills, build/release/aquor; the unreadable file gets a
       tenth of the kills per kind)
Runs the program with a temporary HOME and no browser on PATH, on a free port.
"""
import hashlib
import http.client
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_figures import free_port, make_state  # noqa: E402

KILLS = int(sys.argv[1]) if len(sys.argv) > 1 else 200
EXE = sys.argv[2] if len(sys.argv) > 2 else "build/release/aquor"


def digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha1(f.read()).hexdigest()
    except FileNotFoundError:
        return None


class Run:
    def __init__(self, home, port):
        env = {"HOME": home, "PATH": "/nonexistent", "AQUOR_PORT": str(port)}
        self.port = port
        self.proc = subprocess.Popen([EXE], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while True:
            try:
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
                c.request("GET", "/api/info")
                if c.getresponse().status == 200:
                    return
            except OSError:
                if time.time() > deadline:
                    raise RuntimeError("the program did not answer")
                time.sleep(0.01)

    def put(self, body):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        c.request("PUT", "/g/macro/api/datos", body=body, headers={"X-Aquor": "1"})
        r = c.getresponse()
        r.read()
        return r.status

    def get(self):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        c.request("GET", "/g/macro/api/datos")
        r = c.getresponse()
        return r.status, r.read().decode("utf-8", "replace")

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def main():
    home = tempfile.mkdtemp(prefix="aquor-crash-")
    folder = os.path.join(home, "Documents", "Aquor Vizizozori", "Macroinvertebrados")
    data = os.path.join(folder, "datos-macroinvertebrados.json")
    backup = os.path.join(folder, "datos-macroinvertebrados.respaldo.json")
    port = free_port()
    print(f"executable: {EXE}; {KILLS} kills; data folder {folder}")
    bodies = [make_state(60 * 1024 * 1024, seed=s) for s in (1, 2)]
    print(f"states of {len(bodies[0])} and {len(bodies[1])} bytes")

    # The stored (indented) form of each state, and how long a save takes.
    # Every save of the campaign is the first of its run, which also backs up
    # the file, so each one is timed in a run of its own.
    stored = []
    took = []
    for body in bodies + bodies:
        run = Run(home, port)
        t0 = time.perf_counter()
        assert run.put(body) == 200
        took.append(time.perf_counter() - t0)
        stored.append(digest(data))
        run.stop()
    known = {stored[0]: 0, stored[1]: 1}
    assert stored[2] == stored[0] and stored[3] == stored[1], "a save is not reproducible"
    save_time = sorted(took)[len(took) // 2]
    print(f"a first save of a run takes {save_time:.2f} s (median of {len(took)}); "
          f"kills fall in [0, {1.2 * save_time:.2f}] s")

    counts = {"old": 0, "new": 0, "corrupt": 0, "backup corrupt": 0, "backup missing": 0,
              "temporary before start": 0, "temporary after start": 0, "saves finished": 0}
    rnd = random.Random(12)
    current = 1  # the file holds the second state
    for i in range(KILLS + 1):
        before = [n for n in os.listdir(folder) if n.endswith(".tmp")]
        counts["temporary before start"] += len(before)
        run = Run(home, port)
        after = [n for n in os.listdir(folder) if n.endswith(".tmp")]
        counts["temporary after start"] += len(after)
        if after:
            print(f"  start {i}: left {after}")
        if i > 0:
            state = known.get(digest(data))
            if state is None:
                counts["corrupt"] += 1
                print(f"  kill {i}: data file corrupt")
            elif state == current:
                counts["old"] += 1
            else:
                counts["new"] += 1
                current = state
            b = digest(backup)
            if b is None:
                counts["backup missing"] += 1
            elif b not in known:
                counts["backup corrupt"] += 1
                print(f"  kill {i}: backup corrupt")
        if i == KILLS:
            run.stop()
            break
        target = 1 - current
        result = {}

        def save():
            try:
                result["status"] = run.put(bodies[target])
            except OSError:
                result["status"] = None
        t = threading.Thread(target=save)
        t.start()
        time.sleep(rnd.uniform(0, 1.2 * save_time))
        run.kill()
        t.join()
        if result.get("status") == 200:
            counts["saves finished"] += 1
        if (i + 1) % 20 == 0:
            print(f"  {i + 1} kills: {counts}")
    print(f"after {KILLS} kills: data file old {counts['old']}, new {counts['new']}, corrupt {counts['corrupt']}; "
          f"backups corrupt {counts['backup corrupt']} (missing {counts['backup missing']}); "
          f"temporary files left by the kills {counts['temporary before start']}, "
          f"left after the next start {counts['temporary after start']}; "
          f"saves answered before the kill {counts['saves finished']}")
    shutil.rmtree(home, ignore_errors=True)
    unreadable(max(1, KILLS // 10))


# The ways a data file can be there and yet not be read, with the program's
# words for each and the test that it is still in place.
UNREADABLE = [
    ("a folder in its place", lambda p: os.mkdir(p), ": es una carpeta", lambda p: os.path.isdir(p) and not os.path.islink(p)),
    ("a link that leads to itself", lambda p: os.symlink(p, p), ": es un enlace que no lleva a ningún archivo",
     lambda p: os.path.islink(p) and os.readlink(p) == p),
]


def unreadable(kills):
    for what, make, reason, intact in UNREADABLE:
        home = tempfile.mkdtemp(prefix="aquor-crash-")
        folder = os.path.join(home, "Documents", "Aquor Vizizozori", "Macroinvertebrados")
        os.makedirs(folder)
        data = os.path.join(folder, "datos-macroinvertebrados.json")
        make(data)
        port = free_port()
        counts = {"answered unreadable": 0, "answered as missing": 0, "other answers": 0, "left in place": 0}
        rnd = random.Random(7)
        for _ in range(kills):
            run = Run(home, port)
            status, body = run.get()
            if status == 500 and body.strip() == data + reason:
                counts["answered unreadable"] += 1
            elif status == 204:
                counts["answered as missing"] += 1
            else:
                counts["other answers"] += 1
                print(f"  {what}: answered {status} {body[:80]!r}")
            stop = threading.Event()

            def ask():
                while not stop.is_set():
                    try:
                        run.get()
                    except (OSError, http.client.HTTPException):
                        return
            t = threading.Thread(target=ask)
            t.start()
            time.sleep(rnd.uniform(0, 0.05))
            run.kill()
            stop.set()
            t.join()
            if intact(data):
                counts["left in place"] += 1
        print(f"unreadable data file, {what}: {kills} starts and kills: {counts}")
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()

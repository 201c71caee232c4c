#!/usr/bin/env python3
"""Figures of the executable: start-up to the first /api/info answer, idle
resident memory, PUT of a 200 KB and of a 64 MiB state, and its size.

Usage: python3 bench/server_figures.py [path/to/aquor]   (default build/release/aquor)
Runs the program with a temporary HOME and no browser on PATH, on a free port.
"""
import http.client
import json
import os
import platform
import random
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

EXE = sys.argv[1] if len(sys.argv) > 1 else "build/release/aquor"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def make_state(target_bytes, seed=7):
    """A state shaped like the workbench's: sites, taxa with counts by site id."""
    rnd = random.Random(seed)
    sites = [{"id": f"s{i}", "code": f"P{i:03d}", "name": f"Punto {i} – arroyo"} for i in range(60)]
    species, size, j = [], 0, 0
    while size < target_bytes:
        counts = {f"s{i}": rnd.choice([0, 1, 2, 5, 12, 1.5, 37, 120]) for i in range(60) if rnd.random() < 0.6}
        sp = {"name": f"Taxón {j} sp.", "familia": "Chironomidae", "counts": counts}
        size += len(json.dumps(sp, ensure_ascii=False, separators=(",", ":")).encode()) + 1
        species.append(sp)
        j += 1
    return json.dumps({"sites": sites, "species": species, "unit": "ind/m²"}, ensure_ascii=False,
                      separators=(",", ":")).encode()


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def main():
    home = tempfile.mkdtemp(prefix="aquor-bench-")
    port = free_port()
    env = {"HOME": home, "PATH": "/nonexistent", "AQUOR_PORT": str(port)}
    print(f"machine: {platform.machine()}, {os.cpu_count()} cores, {platform.processor() or 'cpu'}")
    try:
        model = next(l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name"))
        print(f"cpu: {model}")
    except (OSError, StopIteration):
        pass
    print(f"executable: {EXE}, {os.path.getsize(EXE)} bytes")

    starts = []
    proc = None
    for run in range(5):
        t0 = time.perf_counter()
        proc = subprocess.Popen([EXE], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while True:
            try:
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
                c.request("GET", "/api/info")
                if c.getresponse().status == 200:
                    break
            except OSError:
                time.sleep(0.0005)
        starts.append((time.perf_counter() - t0) * 1000)
        if run < 4:
            proc.terminate()
            proc.wait()
    print(f"start to first /api/info answer: median {statistics.median(starts):.1f} ms "
          f"(runs: {', '.join(f'{s:.1f}' for s in starts)})")

    time.sleep(2)
    print(f"resident memory while idle: {rss_kb(proc.pid) / 1024:.1f} MiB")

    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    headers = {"X-Aquor": "1", "Content-Type": "application/json"}

    def put(body):
        t0 = time.perf_counter()
        conn.request("PUT", "/g/macro/api/datos", body=body, headers=headers)
        r = conn.getresponse()
        r.read()
        assert r.status == 200, r.status
        return (time.perf_counter() - t0) * 1000

    small = make_state(200_000)
    times = [put(small) for _ in range(60)]
    print(f"PUT of a {len(small)} byte state: median {statistics.median(times):.2f} ms, "
          f"p90 {sorted(times)[int(len(times) * 0.9)]:.2f} ms")
    big = make_state(64 * 1024 * 1024 - 4096)
    times = [put(big) for _ in range(5)]
    print(f"PUT of a {len(big)} byte state: median {statistics.median(times):.0f} ms "
          f"(runs: {', '.join(f'{t:.0f}' for t in times)})")
    print(f"resident memory after the large saves: {rss_kb(proc.pid) / 1024:.1f} MiB")
    proc.terminate()
    proc.wait()
    shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()

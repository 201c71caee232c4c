#!/usr/bin/env python3
"""Figures of the executable: start-up to the first /api/info answer, idle
resident memory, PUT of a 200 KB and of a 64 MiB state, and its size; then
/api/info among 200 idle and 64 slow-header connections, resident memory
around eight concurrent 16 MiB saves, and after an endless request head;
/api/info while 1024 connections send a body a byte every 8 s (without and
with X-Aquor), the peak resident memory through eight concurrent 256 MiB
exports, and through each hostile answer of a fake GBIF service (1 GiB with
its length, 1 GiB in chunks, a 1 MB gzip inflating to 1 GiB, a 200 MB name).

Usage: python3 bench/server_figures.py [path/to/aquor]   (default build/release/aquor)
Runs the program with a temporary HOME and no browser on PATH, on a free port.
"""
import http.client
import http.server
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
import threading
import time
import zlib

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
    gbif = FakeGbif()
    env = {"HOME": home, "PATH": "/nonexistent", "AQUOR_PORT": str(port),
           "AQUOR_GBIF_URL": f"http://127.0.0.1:{gbif.port}"}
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
    big = make_state(64 * 1024 * 1024 - 4096)  # made first: an idle connection is closed after 10 s
    times = [put(small) for _ in range(60)]
    print(f"PUT of a {len(small)} byte state: median {statistics.median(times):.2f} ms, "
          f"p90 {sorted(times)[int(len(times) * 0.9)]:.2f} ms")
    times = [put(big) for _ in range(5)]
    print(f"PUT of a {len(big)} byte state: median {statistics.median(times):.0f} ms "
          f"(runs: {', '.join(f'{t:.0f}' for t in times)})")
    print(f"resident memory after the large saves: {rss_kb(proc.pid) / 1024:.1f} MiB")
    conn.close()

    busy_connections(port)
    concurrent_saves(proc, port)
    endless_head(proc, port)
    slow_bodies(proc, port)
    concurrent_exports(proc, port)
    hostile_gbif(proc, port, gbif)
    gbif.stop()
    proc.terminate()
    proc.wait()
    shutil.rmtree(home, ignore_errors=True)


def info_ms(port):
    """Milliseconds to an /api/info answer; None when none came within 30 s."""
    t0 = time.perf_counter()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        c.request("GET", "/api/info")
        r = c.getresponse()
        r.read()
        c.close()
    except OSError:
        return None
    return (time.perf_counter() - t0) * 1000 if r.status == 200 else None


def busy_connections(port):
    """/api/info while 200 connections sit idle and 64 send their head one
    byte every 5 s."""
    idle, slow = [], []
    for _ in range(200):
        idle.append(socket.create_connection(("127.0.0.1", port)))
    for _ in range(64):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        slow.append(s)
    stop = threading.Event()

    def trickle():
        while not stop.wait(5):
            for s in slow:
                try:
                    s.send(b"x")
                except OSError:
                    pass
    trickler = threading.Thread(target=trickle)
    trickler.start()
    time.sleep(0.5)
    times = []
    for _ in range(20):
        t = info_ms(port)
        if t is None:
            break
        times.append(t)
    if len(times) < 20:
        print(f"/api/info with 200 idle and 64 slow-header connections open: request {len(times) + 1} "
              f"got no answer within 30 s")
    else:
        print(f"/api/info with 200 idle and 64 slow-header connections open: median {statistics.median(times):.2f} ms, "
              f"max {max(times):.2f} ms (20 requests)")
    # The slow heads are cut at 10 s from their first byte.
    t0 = time.perf_counter()
    slow[0].settimeout(30)
    answer = b""
    try:
        while True:
            piece = slow[0].recv(65536)
            if not piece:
                break
            answer += piece
    except OSError:
        pass
    first = answer.split(b"\r\n", 1)[0].decode() or "(nothing)"
    print(f"a slow head was answered {first} "
          f"{(time.perf_counter() - t0) + 0.5:.1f} s after it began")
    stop.set()
    trickler.join()
    for s in idle + slow:
        s.close()


def concurrent_saves(proc, port):
    """Resident memory before, at the peak of and after eight concurrent
    16 MiB saves."""
    body = make_state(16 * 1024 * 1024, seed=11)
    time.sleep(1)
    before = rss_kb(proc.pid)
    peak = [before]
    done = threading.Event()

    def watch():
        while not done.is_set():
            peak[0] = max(peak[0], rss_kb(proc.pid))
            time.sleep(0.02)

    def save(i):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        group = ["macro", "fitoplancton", "fitobentos", "zooplancton", "peces"][i % 5]
        c.request("PUT", f"/g/{group}/api/datos", body=body, headers={"X-Aquor": "1"})
        r = c.getresponse()
        r.read()
        c.close()
        assert r.status == 200, r.status
    if rss_kb(proc.pid) < 0:
        print("eight concurrent saves: the program is no longer running")
        return
    w = threading.Thread(target=watch)
    w.start()
    threads = [threading.Thread(target=save, args=(i,)) for i in range(8)]
    t0 = time.perf_counter()
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    saved_at = time.perf_counter()
    done.set()
    w.join()
    samples = []
    while time.perf_counter() - saved_at < 5:
        samples.append((time.perf_counter() - saved_at, rss_kb(proc.pid)))
        time.sleep(0.25)
    under = next((at for at, kb in samples if kb < 30 * 1024), None)
    print(f"eight concurrent saves of {len(body)} bytes: {(saved_at - t0):.1f} s; resident memory "
          f"{before / 1024:.1f} MiB before, {peak[0] / 1024:.1f} MiB at the peak, "
          f"{samples[-1][1] / 1024:.1f} MiB 5 s after; under 30 MiB "
          + (f"{under:.2f} s after the last answer" if under is not None else "never within 5 s"))


def endless_head(proc, port):
    """One connection sends header lines without end (up to 600 MiB)."""
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    line = b"X-Relleno: " + b"r" * 1011 + b"\r\n"
    block = line * 1024
    sent = 0
    s.settimeout(10)
    try:
        while sent < 600 * 1024 * 1024:
            s.sendall(block)
            sent += len(block)
    except OSError:
        pass
    answer = b""
    try:
        answer = s.recv(200)
    except OSError:
        pass
    s.close()
    time.sleep(0.5)
    first = answer.split(b"\r\n", 1)[0].decode() or "(nothing read)"
    print(f"endless head: the server took {sent / 1024 / 1024:.1f} MiB before closing, answered "
          f"{first}; resident memory after: "
          f"{rss_kb(proc.pid) / 1024:.1f} MiB")


def peak_reset(pid):
    """Restarts the kernel's count of the process's peak resident memory."""
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def slow_bodies(proc, port):
    """/api/info on new connections while 1024 connections send a body one
    byte every 8 s, once without X-Aquor and once with it."""
    for trusted in (False, True):
        head = (b"PUT /g/macro/api/datos HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (b"X-Aquor: 1\r\n" if trusted else b"")
                + b"Content-Length: 1000000\r\n\r\n{")
        slow = []
        for _ in range(1024):
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(head)
            slow.append(s)
        stop = threading.Event()

        def trickle():
            while not stop.wait(8):
                for s in slow:
                    try:
                        s.send(b" ")
                    except OSError:
                        pass
        trickler = threading.Thread(target=trickle)
        trickler.start()
        time.sleep(1)
        times = []
        for _ in range(40):
            t = info_ms(port)
            if t is None:
                break
            times.append(t)
            time.sleep(0.1)
        kind = "with X-Aquor" if trusted else "without X-Aquor"
        if len(times) < 40:
            print(f"/api/info with 1024 slow bodies ({kind}) open: request {len(times) + 1} got no answer within 30 s")
        else:
            print(f"/api/info with 1024 slow bodies ({kind}) open: median {statistics.median(times):.2f} ms, "
                  f"max {max(times):.2f} ms (40 requests over {sum(times) / 1000 + 4:.0f} s); "
                  f"resident memory {rss_kb(proc.pid) / 1024:.1f} MiB")
        stop.set()
        trickler.join()
        for s in slow:
            s.close()
        time.sleep(1)


def concurrent_exports(proc, port):
    """Peak resident memory through eight concurrent 256 MiB exports."""
    book = bytes(256 * 1024 * 1024 - 1)
    time.sleep(1)
    before = rss_kb(proc.pid)
    peak_reset(proc.pid)
    statuses = []

    def export(i):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
        c.request("POST", f"/g/peces/api/exportar?nombre=banco{i}", body=book, headers={"X-Aquor": "1"})
        r = c.getresponse()
        r.read()
        c.close()
        statuses.append(r.status)
    threads = [threading.Thread(target=export, args=(i,)) for i in range(8)]
    t0 = time.perf_counter()
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    print(f"eight concurrent exports of {len(book)} bytes: {time.perf_counter() - t0:.1f} s, answers "
          f"{sorted(statuses)}; resident memory {before / 1024:.1f} MiB before, "
          f"peak {peak_kb(proc.pid) / 1024:.1f} MiB")


class FakeGbif:
    """A species-match service on loopback whose answer is set per case."""

    def __init__(self):
        self.case = "normal"
        fake = self
        # A small gzip member that inflates to 1 GiB of blanks.
        squeeze = zlib.compressobj(9, zlib.DEFLATED, 31)
        block = b" " * (1 << 20)
        self.bomb = b"".join(squeeze.compress(block) for _ in range(1024)) + squeeze.flush()

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                try:
                    fake.answer(self)
                except OSError:
                    pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def answer(self, h):
        start = b'{"matchType":"EXACT","canonicalName":"'
        fill = b"a" * (1 << 16)
        if self.case in ("length", "name"):
            total = (1 << 30) if self.case == "length" else 200_000_000
            h.send_response(200)
            h.send_header("Content-Type", "application/json")
            h.send_header("Content-Length", str(total))
            h.end_headers()
            h.wfile.write(start)
            sent = len(start)
            while sent < total:
                n = min(len(fill), total - sent)
                h.wfile.write(fill[:n])
                sent += n
        elif self.case == "chunked":
            h.send_response(200)
            h.send_header("Content-Type", "application/json")
            h.send_header("Transfer-Encoding", "chunked")
            h.end_headers()
            chunk = b"%x\r\n" % len(fill) + fill + b"\r\n"
            h.wfile.write(b"%x\r\n" % len(start) + start + b"\r\n")
            for _ in range((1 << 30) // len(fill)):
                h.wfile.write(chunk)
            h.wfile.write(b"0\r\n\r\n")
        elif self.case == "gzip":
            h.send_response(200)
            h.send_header("Content-Type", "application/json")
            h.send_header("Content-Encoding", "gzip")
            h.send_header("Content-Length", str(len(self.bomb)))
            h.end_headers()
            h.wfile.write(self.bomb)
        else:
            body = b'{"matchType":"NONE"}'
            h.send_response(200)
            h.send_header("Content-Type", "application/json")
            h.send_header("Content-Length", str(len(body)))
            h.end_headers()
            h.wfile.write(body)

    def stop(self):
        self.server.shutdown()


def hostile_gbif(proc, port, gbif):
    """Peak resident memory of the program while it asks a fake GBIF that
    answers with each hostile answer, and what the page is told."""
    cases = [("length", "1 GiB with its length"), ("chunked", "1 GiB in chunks"),
             ("gzip", f"{len(gbif.bomb)} bytes of gzip inflating to 1 GiB"), ("name", "a 200 MB name")]
    for case, label in cases:
        gbif.case = case
        time.sleep(0.5)
        before = rss_kb(proc.pid)
        peak_reset(proc.pid)
        t0 = time.perf_counter()
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        c.request("GET", "/g/macro/api/taxon?nombre=Baetis+rhodani&genero=Baetis&especie=rhodani",
                  headers={"X-Aquor": "1"})
        r = c.getresponse()
        answer = json.loads(r.read())
        c.close()
        took = (time.perf_counter() - t0) * 1000
        told = answer.get("mensaje") if answer.get("error") else "no error"
        print(f"GBIF answering {label}: peak resident memory {peak_kb(proc.pid) / 1024:.1f} MiB "
              f"({before / 1024:.1f} MiB before), answered in {took:.0f} ms: {told}")


if __name__ == "__main__":
    main()

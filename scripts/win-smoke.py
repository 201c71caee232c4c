#!/usr/bin/env python3
"""The Windows program under Wine, as a person would first meet it.

Starts aquor.exe in a fresh Wine prefix whose user name carries an "ñ", with no
browser installed, and checks that it creates its data folder under the
user's Documents, serves the home page and a workbench, stores a state and
gives it back byte for byte with its backup, and refuses a foreign Host.
With --figures it also times the start to the first /api/info answer (and the
Linux program's beside it when given) and a 200 KB save.

  scripts/win-smoke.py build/windows/aquor.exe [--figures] [--linux build/release/aquor]
"""
import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
USER = "Peña"
SYSTEM_DLLS = {"advapi32.dll", "bcrypt.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll", "user32.dll",
               "winhttp.dll", "ws2_32.dll", "shlwapi.dll", "crypt32.dll"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, path, method="GET", body=None, headers=None):
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=body, method=method,
                                 headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def raw_host(port, host):
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(f"GET /api/info HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n".encode())
        out = b""
        while chunk := s.recv(65536):
            out += chunk
    return int(out.split(b" ", 2)[1])


class Program:
    def __init__(self, cmd, env):
        self.port = free_port()
        env = dict(env, AQUOR_PORT=str(self.port), AQUOR_GBIF_URL="http://127.0.0.1:9", AQUOR_NO_DIALOG="1")
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def wait_ready(self, limit=120):
        while time.monotonic() - self.t0 < limit:
            if self.proc.poll() is not None:
                raise SystemExit("the program ended early:\n" + self.proc.stderr.read().decode(errors="replace"))
            try:
                status, _ = request(self.port, "/api/info")
                if status == 200:
                    return time.monotonic() - self.t0
            except OSError:
                pass
            time.sleep(0.02)
        raise SystemExit("no answer from the program")

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def wine_env(prefix, home):
    # Wine links the user's Documents to $HOME/Documents (or $HOME) and reads
    # the XDG folders of $HOME: a home folder of its own keeps every run out
    # of the caller's files.
    env = {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "XDG_"))}
    env.update(WINEPREFIX=prefix, HOME=home, WINEDEBUG="-all", USER=USER, LOGNAME=USER, DISPLAY="", WAYLAND_DISPLAY="")
    return env


def check(cond, what):
    if not cond:
        raise SystemExit("FAILED: " + what)
    print("ok  " + what)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--figures", action="store_true")
    ap.add_argument("--linux")
    args = ap.parse_args()

    # One file: everything it imports is part of Windows itself.
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", args.exe], capture_output=True, text=True, check=True)
    dlls = sorted({line.split(":", 1)[1].strip().lower() for line in dump.stdout.splitlines() if "DLL Name:" in line})
    check(dlls and set(dlls) <= SYSTEM_DLLS, f"aquor.exe needs only system libraries ({', '.join(dlls)})")

    prefix = tempfile.mkdtemp(prefix="aquor-wine-")
    wine_home = tempfile.mkdtemp(prefix="aquor-wine-home-")
    try:
        env = wine_env(prefix, wine_home)
        subprocess.run([WINE, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=300)
        docs = os.path.join(prefix, "drive_c", "users", USER, "Documents")
        check(os.path.isdir(docs), f"the Wine user's Documents folder is {docs}")
        real = os.path.realpath(docs)
        check(any(real == d or real.startswith(d + os.sep) for d in (os.path.realpath(prefix), os.path.realpath(wine_home))),
              f"the Wine user's Documents folder is in the run's own folders ({real})")

        p = Program([WINE, os.path.abspath(args.exe)], env)
        try:
            p.wait_ready()
            status, info = request(p.port, "/api/info")
            carpeta = json.loads(info)["carpeta"]
            check(carpeta == f"C:\\users\\{USER}\\Documents\\Aquor Vizizozori", f"/api/info names {carpeta}")
            data = os.path.join(docs, "Aquor Vizizozori")
            check(os.path.isdir(os.path.join(data, "Macroinvertebrados")), "the data folder and a group folder exist")

            status, home = request(p.port, "/")
            check(status == 200 and b"<html" in home.lower(), "the home page is served")
            status, page = request(p.port, "/g/macro/")
            check(status == 200 and len(page) > 100_000, f"the macroinvertebrate workbench is served ({len(page)} bytes)")

            trusted = {"X-Aquor": "1", "Content-Type": "application/json"}
            first = json.dumps({"species": [{"id": "s1", "name": "Baetis sp. ñ", "v": {"P1": "1.50"}}]}).encode()
            # A number as written, which the program keeps as it stands.
            second = '{"species": [{"id": "s1", "name": "Baetis sp. ñ", "v": {"P1": 2.125e3}}]}'.encode()
            # The backup is the file as the run found it: the first state is
            # saved by one run, the second by the next.
            status, answer = request(p.port, "/g/macro/api/datos", "PUT", first, trusted)
            check(status == 200, f"a state is saved ({answer[:60]!r})")
            p.stop()
            p = Program([WINE, os.path.abspath(args.exe)], env)
            p.wait_ready()
            status, answer = request(p.port, "/g/macro/api/datos", "PUT", second, trusted)
            check(status == 200, f"the next run saves another state ({answer[:60]!r})")
            file = os.path.join(data, "Macroinvertebrados", "datos-macroinvertebrados.json")
            status, back = request(p.port, "/g/macro/api/datos", headers={"X-Aquor": "1"})
            with open(file, "rb") as f:
                stored = f.read()
            check(status == 200 and back == stored, "the state read back is the stored file, byte for byte")
            check(b"2.125e3" in stored and json.loads(stored) == json.loads(second), "the stored values are those sent")
            backup = os.path.join(data, "Macroinvertebrados", "datos-macroinvertebrados.respaldo.json")
            with open(backup, "rb") as f:
                check(json.loads(f.read()) == json.loads(first), "the backup holds the earlier state")
            left = [n for n in os.listdir(os.path.dirname(file)) if n.endswith(".tmp")]
            check(not left, "no temporary file is left")
            check(raw_host(p.port, "example.com") == 403, "a foreign Host is refused")

            if args.figures:
                big = json.dumps({"species": [{"id": f"s{i}", "name": f"Taxon {i}", "v": {f"P{j}": str(i * j) for j in range(12)}}
                                              for i in range(1100)]}).encode()
                times = []
                for _ in range(5):
                    t = time.monotonic()
                    status, _ = request(p.port, "/g/macro/api/datos", "PUT", big, trusted)
                    times.append((time.monotonic() - t) * 1000)
                    check(status == 200, "a 200 KB save")
                print(f"figure  PUT of {len(big) // 1024} KB under Wine: median {statistics.median(times):.1f} ms")
        finally:
            p.stop()

        if args.figures:
            print(f"figure  aquor.exe size: {os.path.getsize(args.exe)} bytes")
            starts = []
            for _ in range(5):
                q = Program([WINE, os.path.abspath(args.exe)], env)
                try:
                    starts.append(q.wait_ready() * 1000)
                finally:
                    q.stop()
            print(f"figure  start to first /api/info under Wine: median {statistics.median(starts):.0f} ms "
                  f"({', '.join(f'{s:.0f}' for s in starts)})")
            if args.linux:
                home = tempfile.mkdtemp(prefix="aquor-linux-")
                starts = []
                try:
                    for _ in range(5):
                        q = Program([os.path.abspath(args.linux)], {"HOME": home, "PATH": "/nonexistent"})
                        try:
                            starts.append(q.wait_ready() * 1000)
                        finally:
                            q.stop()
                finally:
                    shutil.rmtree(home, ignore_errors=True)
                print(f"figure  start to first /api/info on Linux: median {statistics.median(starts):.0f} ms "
                      f"({', '.join(f'{s:.0f}' for s in starts)})")
    finally:
        subprocess.run([shutil.which("wineserver") or "/usr/lib/wine/wineserver", "-k"], env=wine_env(prefix, wine_home),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)
        shutil.rmtree(wine_home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

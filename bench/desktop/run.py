#!/usr/bin/env python3
"""Runs the desktop benchmarks interleaved and prints one table.

Expects a display and a secure store (run.sh starts it under scripts/session-services.sh) and
the release build in BUILD (default build/release). Environment: RUNS (login runs per case,
default 5), PROBE_RUNS (list and conversation runs per backend, default 3), IDLE_SECONDS (10),
FLOOR (another floor program to compare against, such as one kept from an earlier build).
"""
import http.client
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("BUILD", os.path.join(ROOT, "build", "release"))
CLIENT = os.path.join(BUILD, "src", "olvista")
FLOOR = os.environ.get("FLOOR", os.path.join(BUILD, "bench", "desktop", "bench_desktop_floor"))
PROBE = os.path.join(BUILD, "bench", "desktop", "bench_desktop_probe")
SERVER = os.path.join(BUILD, "server", "olvista-server")
RUNS = int(os.environ.get("RUNS", "5"))
PROBE_RUNS = int(os.environ.get("PROBE_RUNS", "3"))
IDLE_SECONDS = int(os.environ.get("IDLE_SECONDS", "10"))
APP_ID = "app.olvista.Olvista"
CONVERSATIONS = 50
HISTORY = 10000
RSS_AFTER_SECONDS = 5

BACKENDS = {
    "software": {"QT_QUICK_BACKEND": "software"},
    "gl": {"QSG_RHI_BACKEND": "opengl"},
}


class Server:
    """The reference server on a free loopback port with its database in `folder`."""

    def __init__(self, folder):
        self.outbox = os.path.join(folder, "outbox")
        self.process = subprocess.Popen(
            [SERVER, "--port", "0", "--db", os.path.join(folder, "bench.sqlite"),
             "--outbox", self.outbox, "--access-ttl", "86400",
             # Seeding signs many people in from this one address.
             "--client-attempts-per-window", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)", line)
        if not match:
            raise RuntimeError("the server did not start: " + line)
        self.port = int(match.group(1))
        self.origin = "http://127.0.0.1:%d" % self.port
        self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)

    def call(self, method, path, body=None, token=None):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        self.connection.request(method, path, json.dumps(body) if body is not None else None,
                                headers)
        reply = self.connection.getresponse()
        data = reply.read()
        if reply.status >= 300:
            raise RuntimeError("%s %s: %d %s" % (method, path, reply.status, data[:200]))
        return json.loads(data) if data else {}

    def latest_code(self, email):
        for name in sorted(os.listdir(self.outbox), reverse=True):
            with open(os.path.join(self.outbox, name)) as mail:
                lines = mail.read().splitlines()
            if "To: " + email in lines:
                return next(line for line in lines if re.fullmatch(r"[0-9]{6}", line))
        raise RuntimeError("no code for " + email)

    def register(self, email, name, username):
        self.call("POST", "/api/v1/auth/request-code", {"email": email, "mode": "register"})
        session = self.call("POST", "/api/v1/auth/verify-code",
                            {"email": email, "code": self.latest_code(email)})
        self.call("PATCH", "/api/v1/users/me", {"display_name": name, "username": username},
                  session["access_token"])
        return session

    def stop(self):
        self.connection.close()
        self.process.terminate()
        self.process.wait(10)


def seed(server):
    """50 conversations; the one opened by the benchmark holds the long history."""
    me = server.register("bench@example.org", "Bench User", "benchuser")
    other = server.register("other@example.org", "Other User", "otheruser")
    token, other_token = me["access_token"], other["access_token"]
    other_id = other["user"]["id"]
    history = server.call("POST", "/chats", {"type": "group", "member_ids": [other_id],
                                             "title": "Long history"}, token)
    for index in range(HISTORY):
        server.call("POST", "/chats/%s/messages" % history["id"],
                    {"content": "Message %d of the long history, long enough to wrap now and "
                                "then in a narrow window." % index},
                    token if index % 3 else other_token)
    for index in range(CONVERSATIONS - 1):
        chat = server.call("POST", "/chats", {"type": "group", "member_ids": [other_id],
                                              "title": "Conversation %d" % index}, token)
        server.call("POST", "/chats/%s/messages" % chat["id"],
                    {"content": "The last word in conversation %d" % index}, other_token)
    return {"access": me["access_token"], "refresh": me["refresh_token"],
            "user": me["user"]["id"], "chat": history["id"]}


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def first_frame(program, backend, cache):
    """Time from the start of the process to its first frame swapped, and RSS 5 s later."""
    env = dict(os.environ, XDG_CACHE_HOME=cache, OLVISTA_FRAME_PROBE="1", **BACKENDS[backend])
    started = time.monotonic_ns()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        frame = None
        for line in process.stderr:
            if line.startswith("first-frame-ns "):
                frame = int(line.split()[1])
                break
        if frame is None:
            raise RuntimeError("%s drew no frame" % program)
        time.sleep(RSS_AFTER_SECONDS)
        return (frame - started) / 1e6, rss_kb(process.pid)
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        forget_single_instance()


def forget_single_instance():
    """A client ended by a signal leaves its single-instance lock behind, which a user's quit
    does not, and the next start spends time finding it stale. Each run starts as after a normal
    quit."""
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if not runtime:
        return
    for suffix in (".lock", ".socket"):
        try:
            os.remove(os.path.join(runtime, APP_ID + suffix))
        except FileNotFoundError:
            pass


def probe(backend, server, session, local_store=None):
    """Runs the probe signed in with the session read from the secure store, as the client
    reads it. The session is written there first, so this runs after the login runs. With
    `local_store` a first run fills that folder and the measured one starts from it."""
    env = dict(os.environ, **BACKENDS[backend])
    arguments = [PROBE, "--origin", server.origin, "--access", session["access"],
                 "--refresh", session["refresh"], "--user", session["user"],
                 "--chat", session["chat"], "--idle-seconds", str(IDLE_SECONDS)]
    subprocess.run(arguments + ["--save-session"], env=env, check=True, timeout=60,
                   capture_output=True)
    if local_store:
        arguments += ["--local-store", local_store, "--no-scroll"]
        subprocess.run(arguments + ["--stored-session", "--fill-store"], env=env, check=True,
                       timeout=120, capture_output=True)
    started = time.monotonic_ns()
    output = subprocess.run(
        arguments + ["--stored-session"], env=env, capture_output=True, text=True, timeout=900)
    figures = {}
    for line in output.stdout.splitlines():
        name, _, value = line.partition(" ")
        figures[name] = float(value)
    if output.returncode != 0 or "list-drawn-ns" not in figures:
        raise RuntimeError("probe failed (%d): %s" % (output.returncode, output.stderr[-400:]))
    figures["list-drawn-ms"] = (figures.pop("list-drawn-ns") - started) / 1e6
    return figures


def load():
    with open("/proc/loadavg") as loadavg:
        return " ".join(loadavg.read().split()[:3])


def main():
    work = tempfile.mkdtemp(prefix="olvista-bench-")
    results = {}  # (case, backend, program) -> list of values

    def add(key, value):
        results.setdefault(key, []).append(value)

    try:
        print("load average at start: " + load(), flush=True)
        server = Server(work)
        began = time.monotonic()
        session = seed(server)
        print("seeded %d conversations and %d messages in %.0f s"
              % (CONVERSATIONS, HISTORY, time.monotonic() - began), flush=True)

        programs = {"floor": FLOOR, "client": CLIENT}
        warm = {}
        for backend in BACKENDS:
            for name, program in programs.items():
                warm[backend, name] = os.path.join(work, "warm-%s-%s" % (backend, name))
                first_frame(program, backend, warm[backend, name])  # fills the cache
        for run in range(RUNS):
            for backend in BACKENDS:
                for name, program in programs.items():
                    cold = tempfile.mkdtemp(dir=work, prefix="cold-")
                    ms, rss = first_frame(program, backend, cold)
                    shutil.rmtree(cold)
                    add(("cold", backend, name), ms)
                    add(("rss", backend, name), rss / 1024)
                    ms, _ = first_frame(program, backend, warm[backend, name])
                    add(("warm", backend, name), ms)
            print("login run %d of %d done (load %s)" % (run + 1, RUNS, load()), flush=True)
        for run in range(PROBE_RUNS):
            for backend in BACKENDS:
                for figure, value in probe(backend, server, session).items():
                    add((figure, backend, "client"), value)
                kept = tempfile.mkdtemp(dir=work, prefix="store-")
                for figure, value in probe(backend, server, session, kept).items():
                    add((figure, backend, "kept"), value)
                shutil.rmtree(kept)
            print("probe run %d of %d done (load %s)" % (run + 1, PROBE_RUNS, load()),
                  flush=True)
        server.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def median(key):
        values = results.get(key)
        return statistics.median(values) if values else float("nan")

    print()
    print("load average at end: " + load())
    print("%-44s %12s %12s" % ("figure (median)", "software", "gl"))

    def row(label, value, fmt="%.1f"):
        print("%-44s %12s %12s" % (label, fmt % value("software"), fmt % value("gl")))

    for case, label in (("cold", "first frame, cold cache"), ("warm", "first frame, warm cache")):
        row(label + ": floor ms", lambda b: median((case, b, "floor")))
        row(label + ": client ms", lambda b: median((case, b, "client")))
        row(label + ": ratio (target <= 1.15)",
            lambda b: median((case, b, "client")) / median((case, b, "floor")), "%.2f")
    row("RSS 5 s after: floor MiB", lambda b: median(("rss", b, "floor")))
    row("RSS 5 s after: client MiB", lambda b: median(("rss", b, "client")))
    row("RSS ratio (target <= 1.3)",
        lambda b: median(("rss", b, "client")) / median(("rss", b, "floor")), "%.2f")
    row("list of 50 drawn, stored session: ms", lambda b: median(("list-drawn-ms", b, "client")))
    row("  ratio to the floor's warm start (<= 1.5)",
        lambda b: median(("list-drawn-ms", b, "client")) / median(("warm", b, "floor")), "%.2f")
    row("list of 50 drawn, from the local store: ms",
        lambda b: median(("list-drawn-ms", b, "kept")))
    row("  ratio to the floor's warm start (<= 1.3)",
        lambda b: median(("list-drawn-ms", b, "kept")) / median(("warm", b, "floor")), "%.2f")
    row("open stored conversation (200) drawn: ms", lambda b: median(("chat-open-ms", b, "kept")))
    row("  of which the view built: ms", lambda b: median(("chat-build-ms", b, "kept")))
    row("idle CPU, list shown: %", lambda b: median(("idle-list-cpu-percent", b, "client")),
        "%.2f")
    row("  frames drawn meanwhile", lambda b: median(("idle-list-cpu-percent-frames", b, "client")),
        "%.0f")
    row("idle CPU, conversation, first 10 s: %",
        lambda b: median(("idle-chat-first-cpu-percent", b, "client")), "%.2f")
    row("  frames drawn meanwhile",
        lambda b: median(("idle-chat-first-cpu-percent-frames", b, "client")), "%.0f")
    row("idle CPU, conversation, caret at rest: %",
        lambda b: median(("idle-chat-cpu-percent", b, "client")), "%.2f")
    row("  frames drawn meanwhile",
        lambda b: median(("idle-chat-cpu-percent-frames", b, "client")), "%.0f")
    row("open conversation (50 messages) drawn: ms", lambda b: median(("chat-open-ms", b, "client")))
    row("scroll back through history: rows loaded", lambda b: median(("scroll-rows", b, "client")),
        "%.0f")
    row("  frames", lambda b: median(("scroll-frames", b, "client")), "%.0f")
    row("  frame time median ms", lambda b: median(("scroll-frame-median-ms", b, "client")), "%.2f")
    row("  frame time p99 ms (software < 16)",
        lambda b: median(("scroll-frame-p99-ms", b, "client")), "%.2f")
    row("  frame time max ms", lambda b: median(("scroll-frame-max-ms", b, "client")), "%.2f")
    row("  interface thread CPU per frame median ms",
        lambda b: median(("scroll-frame-cpu-median-ms", b, "client")), "%.2f")
    row("  interface thread CPU per frame p99 ms",
        lambda b: median(("scroll-frame-cpu-p99-ms", b, "client")), "%.2f")
    row("  runs stopped waiting for older rows",
        lambda b: sum(1 for _ in results.get(("scroll-stalled-loading", b, "client"), [])),
        "%.0f")
    row("  memory per loaded message KiB",
        lambda b: median(("rss-per-message-kb", b, "client")), "%.2f")
    print()
    print("runs: %d per first-frame case, %d per probe case; raw values:" % (RUNS, PROBE_RUNS))
    for key in sorted(results):
        print("  %s: %s" % ("/".join(key), " ".join("%.1f" % v for v in results[key])))
    return 0


if __name__ == "__main__":
    sys.exit(main())

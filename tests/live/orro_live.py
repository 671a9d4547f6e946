"""Helpers for the live tests: the real programs in a real X window under Xvfb, driven by xdotool and looked at
through screenshots. Each live test file defines test_* functions and ends with `run_tests(globals())`.

The tests wait for what they expect rather than for a fixed time: `Program.expect` takes screenshots until a
check passes, `Program.wait_stdout` reads the output until a line comes, `wait_until` polls anything, each
until a deadline (DEADLINE seconds unless given), so that a loaded machine makes a test slower, not red. The
`pause` of the input helpers is for scripts that look without polling; the tests pass pause=0.

A test file whose tools are missing exits with status 77 (SKIP), which ctest shows as skipped; with
ORRO_REQUIRE_LIVE=1 in the environment (CI) it fails instead."""

import argparse
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

ARGS = None
SKIP = 77


KEEP_TEMP = False  # set by run_tests after a failure


def _private_temp_root():
    """Every temporary folder of one test file, its own and those of the programs it starts (TMPDIR), lies in one
    folder that is removed when the file ends: the suite leaves nothing in /tmp. After a failed test the folder
    stays, with the screenshots and outputs that the failure names."""
    root = tempfile.mkdtemp(prefix="orro-live-run-")
    tempfile.tempdir = root
    os.environ["TMPDIR"] = root

    def remove():
        if KEEP_TEMP:
            print(f"kept for the failures: {root}", flush=True)
        else:
            shutil.rmtree(root, ignore_errors=True)

    atexit.register(remove)
    return Path(root)


TEMP_ROOT = _private_temp_root()
DEADLINE = 60.0  # generous: on a loaded machine a window has taken over 20 s to appear


def parse_args():
    global ARGS
    if ARGS is None:
        p = argparse.ArgumentParser()
        p.add_argument("--build-dir", default="build")
        p.add_argument("--source-dir", default=".")
        p.add_argument("-k", default="", help="run only tests whose name contains this text")
        p.add_argument("--bare", action="store_true",
                       help="leave every opt-in key of the key table out of the shipped orro.yaml")
        ARGS = p.parse_args()
        ARGS.build_dir = Path(ARGS.build_dir).resolve()
        ARGS.source_dir = Path(ARGS.source_dir).resolve()
    return ARGS


def bare():
    """Whether this run leaves every opt-in key out of the shipped orro.yaml (--bare)."""
    return getattr(parse_args(), "bare", False)  # scripts that set ARGS themselves run with every key


def build_dir():
    return parse_args().build_dir


def source_dir():
    return parse_args().source_dir


class Xvfb:
    """A private X server of the given size; sets DISPLAY for the programs started inside the `with`."""

    def __init__(self, width=480, height=320):
        self.size = (width, height)
        self.proc = None
        self.display = None

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp",
             # -br: a black screen until the program draws (wait_window looks for that). -noreset: by default the
             # server resets when its last client leaves (after a helper such as xset), and a program that
             # connects during that reset can fail as if no display were there.
             "-br", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            num = f.readline().strip()
        if not num:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + num
        return self

    def __exit__(self, *exc):
        if self.proc:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("SDL_VIDEODRIVER", None)
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def run(self, *args, check=True, timeout=30):
        return subprocess.run(list(args), env=self.env(), check=check, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def screenshot(self, path):
        self.run("import", "-window", "root", str(path))
        return Image(path)


def send_wm_delete(display_name, window):
    """Sends the WM_DELETE_WINDOW client message to a window, through libX11 directly (no window manager runs
    under Xvfb, and xdotool only destroys windows)."""
    import ctypes

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]

    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display_name}")
    try:
        ev = ClientMessage()
        ev.type = 33  # ClientMessage
        ev.display = dpy
        ev.window = window
        ev.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.l[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class Image:
    """A screenshot as raw RGB bytes, read through ImageMagick (no imaging library needed)."""

    def __init__(self, path):
        self.path = Path(path)
        ppm = subprocess.run(["convert", str(self.path), "-depth", "8", "ppm:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        # P6, width, height, maximum value, each after white space; then the RGB bytes.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise RuntimeError(f"{self.path}: unexpected image header {fields}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:pos + 1 + self.width * self.height * 3]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, rect, pred):
        x0, y0, w, h = rect
        return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pred(self.pixel(x, y)))

    def has_color(self, rect, color, tol=0):
        return self.count(rect, lambda p: all(abs(a - b) <= tol for a, b in zip(p, color))) > 0


def wait_until(condition, timeout=DEADLINE, what="the condition", program=None, detail=None):
    """Calls `condition` until it returns a true value, which it returns, or fails after `timeout` seconds
    (at once when `program` has ended)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"no {what} within {timeout:.0f} s" + (f"; {detail()}" if detail else ""))
        if program is not None:
            program._check_running(f"while waiting for {what}")
        time.sleep(0.05)


class Program:
    """A program started on an Xvfb display; stdout and stderr go to files that the test can read."""

    def __init__(self, xvfb, cmd, cwd=None, env=None, workdir=None):
        self.xvfb = xvfb
        self.workdir = Path(workdir or tempfile.mkdtemp(prefix="orro-live-"))
        # A state folder of its own (player.resume): a run never plays on from another test's state.
        env = dict(env or {})
        env.setdefault("XDG_STATE_HOME", self.workdir / "state")
        # And a cache folder of its own (library.cache): a run never starts from another test's records.
        env.setdefault("XDG_CACHE_HOME", self.workdir / "cache")
        self.out_path = self.workdir / "stdout.txt"
        self.err_path = self.workdir / "stderr.txt"
        self._out = open(self.out_path, "w")
        self._err = open(self.err_path, "w")
        self.proc = subprocess.Popen([str(c) for c in cmd], cwd=str(cwd or source_dir()),
                                     env=xvfb.env(**(env or {})), stdout=self._out, stderr=self._err,
                                     stdin=subprocess.DEVNULL)
        self.window = None

    def stdout(self):
        self._out.flush()
        return self.out_path.read_text(errors="replace")

    def stderr(self):
        self._err.flush()
        return self.err_path.read_text(errors="replace")

    def wait_window(self, name, timeout=DEADLINE):
        """Waits until a window with this title is mapped and focused, and has shown a frame (keys sent before
        that can be lost): the screen, black until then (Xvfb -br), is no longer all black."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._check_running("before its window opened")
            r = self.xvfb.run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$", check=False)
            ids = r.stdout.split()
            if r.returncode == 0 and ids:
                self.window = ids[0]
                break
            time.sleep(0.05)
        else:
            raise AssertionError(f"no window named {name!r} within {timeout} s; stderr: {self.stderr()!r}")
        self.xvfb.run("xdotool", "windowfocus", "--sync", self.window, check=False)
        wait_until(lambda: any(self.screenshot("first-frame").data), max(1.0, deadline - time.monotonic()),
                   f"first frame in the window {name!r}", self)
        return self.window

    def _check_running(self, when):
        if self.proc.poll() is not None:
            raise AssertionError(f"program ended with {self.proc.returncode} {when}; stderr: {self.stderr()!r}")

    def expect(self, name, check, timeout=DEADLINE):
        """Takes screenshots until `check(shot)` returns without an AssertionError, and returns that shot. At
        the deadline the last failure is raised, with the screenshot's path."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.screenshot(name)
            try:
                check(shot)
                return shot
            except AssertionError as e:
                if time.monotonic() >= deadline:
                    raise AssertionError(f"{e} (still so after {timeout:.0f} s; screenshot {shot.path})") from None
                self._check_running(f"while waiting for the screen {name!r}; last check: {e}")
            time.sleep(0.05)

    def wait_stdout(self, expected, timeout=DEADLINE):
        """Waits until standard output holds `expected`: a text that is a whole line, or a function of the
        output returning true. Returns the output."""
        if callable(expected):
            what, test = "the expected output", expected
        else:
            what, test = f"the line {expected!r}", lambda out: expected in out.splitlines()
        found = None

        def seen():
            nonlocal found
            found = self.stdout()
            return test(found)

        wait_until(seen, timeout, f"{what} on standard output", self, lambda: f"output so far:\n{found}")
        return found

    def key(self, *keys, pause=0.25):
        for k in keys:
            self.xvfb.run("xdotool", "key", k)
            time.sleep(pause)

    def click(self, x, y, button=1, pause=0.3):
        self.xvfb.run("xdotool", "mousemove", str(x), str(y), "click", str(button))
        time.sleep(pause)

    def move(self, x, y, pause=0.2):
        self.xvfb.run("xdotool", "mousemove", str(x), str(y))
        time.sleep(pause)

    def wheel(self, steps, pause=0.3):
        """Positive steps turn the wheel away from the user (button 4), negative towards (button 5)."""
        button = "4" if steps > 0 else "5"
        for _ in range(abs(steps)):
            self.xvfb.run("xdotool", "click", button)
            time.sleep(0.08)
        time.sleep(pause)

    def close_window(self):
        """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
        send_wm_delete(self.xvfb.display, int(self.window))

    def screenshot(self, name):
        return self.xvfb.screenshot(self.workdir / f"{name}.png")

    def wait_exit(self, timeout=10.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"program still running after {timeout} s")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._out.close()
        self._err.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def run_headless(cmd, cwd=None, env=None, timeout=30):
    """Runs a program to its end without a display (for start-up failures): returns (code, stdout, stderr)."""
    full_env = dict(os.environ)
    full_env.setdefault("SDL_VIDEODRIVER", "offscreen")
    full_env.setdefault("SDL_AUDIODRIVER", "dummy")
    full_env.update({k: str(v) for k, v in (env or {}).items()})
    r = subprocess.run([str(c) for c in cmd], cwd=str(cwd or source_dir()), env=full_env, timeout=timeout,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def write_config(folder, text):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "orro.yaml").write_text(text)
    return folder / "orro.yaml"


def opt_in_keys():
    """The key table's opt-in keys (the build's opt_in_keys program prints them)."""
    out = subprocess.run([str(build_dir() / "tests" / "opt_in_keys")], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    return set(out.split())


def without_keys(lines, keys):
    """The lines of a YAML file of one or two levels (as orro.yaml is) without the given keys ("section.key" or
    a top-level "key"), each with the lines indented under it; a section left with no key goes too."""
    def indent(line):
        return len(line) - len(line.lstrip(" "))

    def is_entry(line):
        return line.strip() and not line.lstrip().startswith("#")

    kept = []
    section = None
    skip_below = None  # the indent of a dropped key: deeper lines go with it
    for line in lines:
        if skip_below is not None and is_entry(line) and indent(line) > skip_below:
            continue
        skip_below = None
        if is_entry(line):
            name = line.strip().split(":", 1)[0]
            if indent(line) == 0:
                section = name
                path = name
            else:
                path = f"{section}.{name}" if indent(line) == 2 else None
            if path in keys:
                skip_below = indent(line)
                continue
        kept.append(line)
    # Sections without a key left, with the comments inside them.
    out = []
    for i, line in enumerate(kept):
        if is_entry(line) and indent(line) == 0 and line.rstrip().endswith(":"):
            rest = next((l for l in kept[i + 1:] if is_entry(l)), None)
            if rest is None or indent(rest) == 0:
                out.append(None)  # a mark: drop the header and the comments after it
                continue
        out.append(line)
    result, dropping = [], False
    for line in out:
        if line is None:
            dropping = True
            continue
        if dropping and (not is_entry(line) and line.startswith(" ")):
            continue
        dropping = False
        result.append(line)
    return result


def default_config_text(**overrides):
    """The shipped orro.yaml with top-level keys replaced, each with its whole block (values as YAML text; None
    leaves the block out). The `browse` block is left out unless a test gives one, and so is the `library`
    block's `playlists` line unless a test gives that block: the screens then behave as without those keys
    (the menu has its four entries), which is what most tests check. With --bare every opt-in key of the key
    table is left out of the shipped file first; the blocks a test gives still apply."""
    overrides.setdefault("browse", None)
    lines = (source_dir() / "orro.yaml").read_text().splitlines()
    if bare():
        keys = opt_in_keys()
        lines = without_keys(lines, keys)
        left = {(f"{s}." if s else "") + line.strip().split(":", 1)[0] for s, line in _entries(lines)}
        assert not left & keys, f"opt-in keys left in the bare file: {sorted(left & keys)}"
    if "library" not in overrides:
        lines = [line for line in lines if line.strip() != "playlists: true"]
    out = []
    skipping = False
    for line in lines:
        if skipping and (line.startswith(" ") or not line.strip()):
            continue
        skipping = False
        key = line.split(":", 1)[0]
        if key in overrides and not line.startswith((" ", "#")):
            value = overrides.pop(key)
            if value is not None:
                out.append(f"{key}: {value}")
            skipping = True
        else:
            out.append(line)
    for k, v in overrides.items():
        if v is not None:
            out.append(f"{k}: {v}")
    return "\n".join(out) + "\n"


def _entries(lines):
    """(section, line) for each key line two spaces under a top-level section, and ("", line) at the top."""
    section = ""
    for line in lines:
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if not line.startswith(" "):
            section = line.split(":", 1)[0]
            yield "", line
        elif line.startswith("  ") and not line.startswith("   "):
            yield section, line


def require_tools(*tools):
    """Ends the test file as skipped (status 77) when a tool is missing; as failed under ORRO_REQUIRE_LIVE=1."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        required = os.environ.get("ORRO_REQUIRE_LIVE") == "1"
        print(f"{'FAIL' if required else 'SKIPPED'}: missing tools: {', '.join(missing)} "
              f"(scripts/install-deps.sh installs them){'; ORRO_REQUIRE_LIVE=1 forbids skipping' if required else ''}",
              flush=True)
        sys.exit(1 if required else SKIP)


def run_tests(namespace):
    """Runs every test_* function of a module, prints one line per test and 'N passed, N failed'."""
    args = parse_args()
    require_tools("Xvfb", "xdotool", "import", "convert")
    tests = [(n, f) for n, f in namespace.items() if n.startswith("test_") and callable(f) and args.k in n]
    passed = failed = 0
    for name, fn in tests:
        start = time.time()
        try:
            fn()
            passed += 1
            print(f"PASS {name} ({time.time() - start:.1f} s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {name} ({time.time() - start:.1f} s)", flush=True)
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    global KEEP_TEMP
    KEEP_TEMP = failed > 0
    sys.exit(1 if failed or not tests else 0)

#!/usr/bin/python3
# The Windows program as a player meets it, under Wine on an Xvfb of its
# own, with a PulseAudio server of its own whose sink is recorded:
#   - the installer run silently, its uninstall entry (with its version and
#     its size) and Start-menu entry;
#   - the installed folder made read-only (a read-only bind mount, as
#     Program Files is for a player), and the first start from the
#     Start-menu entry, which makes the player's files in %APPDATA%\Kelvora;
#   - a training round of 5 numbers at 0.5 s: each number seen on the X
#     server (its pixels, read as it changes) against its tick heard at the
#     sink, the wrong answer's cue after Enter;
#   - the challenge's first level, a wrong answer and the name entry;
#   - leaving, and the uninstaller run silently, which leaves the player's
#     files;
#   - installed again and started: while it runs, a silent install and a
#     silent uninstall stop without touching its files; once it is closed,
#     both go through;
#   - in a second Wine prefix, the installer's pages as a player goes
#     through them, and the finish page starting Kelvora through the shell
#     (Explorer), not as the installer's child.
# Prints what it saw, writes screenshots into the folder given, and exits 1
# when a step failed. Needs root (the bind mount), Debian's wine, xvfb,
# openbox, xdotool, imagemagick, pulseaudio, pulseaudio-utils,
# fonts-ipafont-gothic and python3-xlib (./kelvora.sh windows-player
# installs them and runs this).
#   tools/windows_player.py build-windows/kelvora-<version>-setup.exe SHOTS
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import X, display

if len(sys.argv) != 3:
    sys.exit("usage: %s kelvora-<version>-setup.exe SHOTS-FOLDER" % sys.argv[0])
SETUP = os.path.abspath(sys.argv[1])
SHOTS = os.path.abspath(sys.argv[2])
named = re.match(r"kelvora-(.+)-setup\.exe$", os.path.basename(SETUP))
if not named or not os.path.isfile(SETUP):
    sys.exit("%s: no installer named kelvora-<version>-setup.exe" % SETUP)
# The version is the build's, as it named the installer.
VERSION = named.group(1)
if os.geteuid() != 0:
    sys.exit("%s needs root: the installed folder is made read-only with a bind mount" % sys.argv[0])
# A display nobody uses.
DISPLAY = next(":%d" % n for n in range(61, 200) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
RATE = 44100
os.makedirs(SHOTS, exist_ok=True)
STDERR_LOG = os.path.join(os.path.dirname(SETUP), "kelvora-stderr.txt")

work = tempfile.mkdtemp(prefix="kelvora-wine-")
prefix = os.path.join(work, "prefix")
env = dict(os.environ, DISPLAY=DISPLAY, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
           PULSE_SERVER="unix:" + work + "/native", PULSE_RUNTIME_PATH=work, PULSE_STATE_PATH=work, LANG="C.UTF-8")
for name in list(env):
    if name.startswith("QT_"):
        del env[name]
procs = []
failed = []


def check(what, ok, detail=""):
    print("%-62s %s%s" % (what, "ok" if ok else "FAILED", (": " + detail) if detail else ""), flush=True)
    if not ok:
        failed.append(what)


def start(args, **kw):
    p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    procs.append(p)
    return p


def run(args, timeout=120, environment=None):
    return subprocess.run(args, env=environment or env, capture_output=True, text=True, timeout=timeout)


def processes(environment):
    """(name, process id, parent's id) of each Windows process of a prefix, as wmic lists them."""
    out = subprocess.run(["wine", "wmic", "process", "get", "Name,ParentProcessId,ProcessId"], env=environment,
                         capture_output=True, timeout=60).stdout
    rows = []
    for line in out.decode("utf-16", errors="replace").splitlines()[1:]:
        parts = line.split()
        if len(parts) == 3 and parts[1].isdigit() and parts[2].isdigit():
            rows.append((parts[0].lower(), int(parts[1]), int(parts[2])))
    return rows


def folder_kib(folder):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, names in os.walk(folder) for f in names) // 1024


def xdo(*args):
    return run(["xdotool", *args]).stdout.strip()


def wait_window(name, timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        found = xdo("search", "--onlyvisible", "--name", name)
        if found:
            return found.split()[0]
        time.sleep(0.05)
    return None


def shot(name):
    run(["import", "-window", "root", os.path.join(SHOTS, name)])


def key(*keys):
    for k in keys:
        xdo("key", k)
        time.sleep(0.25)


def active():
    return xdo("getactivewindow", "getwindowname")


def close_boxes(until, most=4):
    for _ in range(most):
        if active() == until:
            return
        key("Return")
        time.sleep(0.3)


# ---- the sink's recording, each read timed as it arrives
samples = bytearray()
reads = []


def record():
    p = subprocess.Popen(["parec", "--latency-msec=1", "--raw", "--format=s16le", "--rate=%d" % RATE, "--channels=1",
                          "-d", "kelvora.monitor"], env=env, stdout=subprocess.PIPE)
    procs.append(p)
    while True:
        b = p.stdout.read1(512)
        t = time.monotonic()
        if not b:
            break
        samples.extend(b)
        reads.append((len(samples) // 2, t))


def sounds_between(t_from, t_to):
    """(first loud sample's time, length in ms) of each sound between two times."""
    data = memoryview(bytes(samples)).cast("h")
    line = min(t - n / RATE for n, t in reads)  # the sink's time plus the least delay of a read
    i0, i1 = max(0, int((t_from - line) * RATE)), min(len(data), int((t_to - line) * RATE))
    out, cur, quiet = [], None, RATE // 50
    for i in range(i0, i1):
        if abs(data[i]) > 1000:
            if cur is None and quiet >= RATE // 50:
                cur = [i, i]
            elif cur is not None:
                cur[1] = i
            quiet = 0
        else:
            quiet += 1
            if cur is not None and quiet > RATE // 50:
                out.append(tuple(cur))
                cur = None
    if cur:
        out.append(tuple(cur))
    return [(line + a / RATE, (b - a) * 1000.0 / RATE) for a, b in out]


# ---- numbers seen: the label's middle read from the X server until it changes
def watch_numbers(window, count, timeout):
    d = display.Display(DISPLAY)
    w = d.create_resource_object("window", int(window))
    g = w.get_geometry()
    # The number label spans the top of the training screen, under its menu.
    x, y, width, height = g.width // 4, 40, g.width // 2, 90
    onsets, last = [], w.get_image(x, y, width, height, X.ZPixmap, 0xffffffff).data
    end = time.monotonic() + timeout
    while len(onsets) < count and time.monotonic() < end:
        now = w.get_image(x, y, width, height, X.ZPixmap, 0xffffffff).data
        t = time.monotonic()
        if now != last:
            onsets.append(t)
        last = now
    return onsets


try:
    start(["Xvfb", DISPLAY, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"])
    time.sleep(1)
    start(["openbox"])
    start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-level=error",
           "--load=module-native-protocol-unix socket=" + work + "/native", "--load=module-null-sink sink_name=kelvora"])
    time.sleep(1.5)
    threading.Thread(target=record, daemon=True).start()
    run(["wineboot", "-i"], timeout=300)
    run(["wineserver", "-w"], timeout=300)

    # ---- installing
    t = time.monotonic()
    r = run(["wine", SETUP, "/S"])
    installed = os.path.join(prefix, "drive_c/Program Files/Kelvora")
    check("silent install (%.1f s)" % (time.monotonic() - t), r.returncode == 0 and os.path.isfile(installed + "/kelvora.exe"))
    key_out = run(["wine", "reg", "query", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"]).stdout
    check("uninstall entry, version " + VERSION, re.search(r"DisplayVersion\s+REG_SZ\s+%s\s" % re.escape(VERSION), key_out))
    size = re.search(r"EstimatedSize\s+REG_DWORD\s+0x([0-9a-fA-F]+)", key_out)
    kib = folder_kib(installed)
    check("uninstall entry's size", size and abs(int(size.group(1), 16) - kib) <= max(8, kib // 100),
          "%s KiB, the folder %d KiB" % (int(size.group(1), 16) if size else "none", kib))
    lnk = os.path.join(prefix, "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvora.lnk")
    check("Start-menu entry", os.path.isfile(lnk))
    check("no DATA folder installed", not os.path.exists(installed + "/DATA"))

    # ---- the installed folder as a player finds it: not writable
    mounted = run(["mount", "--bind", installed, installed]).returncode == 0 and \
        run(["mount", "-o", "remount,ro,bind", installed]).returncode == 0
    check("installed folder made read-only (bind mount)", mounted)

    # ---- first start, from the Start-menu entry
    t_launch = time.monotonic()
    # Qt's messages (a program without a console sends them to the
    # debugger's channel, which Wine's debugstr channel prints), kept beside
    # the installer.
    prog = subprocess.Popen(["wine", "start", "/wait", r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Kelvora.lnk"],
                            env=dict(env, WINEDEBUG="-all,+debugstr"), stdout=subprocess.DEVNULL,
                            stderr=open(STDERR_LOG, "w"))
    made = []
    for n in range(2):
        box = wait_window("自動生成", 60)
        if not box:
            break
        made.append(xdo("getwindowname", box))
        time.sleep(0.4)
        if n == 0:
            shot("windows-first-start.png")
        xdo("windowactivate", "--sync", box)
        key("Return")
    check("first start: the settings and the ranking made, each with its message", len(made) == 2)
    sel = wait_window("Kelvora-選択-", 60)
    check("selection screen (%.1f s after the click)" % (time.monotonic() - t_launch), sel is not None)
    time.sleep(1.5)
    shot("windows-selection.png")
    appdata = os.path.join(prefix, "drive_c/users", os.environ.get("USER", "root"), "AppData/Roaming/Kelvora")
    files = [os.path.join(appdata, f) for f in ("Kelvora.config", "DATA/Data1.data", "DATA/Data2.data")]
    check("the player's files in %APPDATA%\\Kelvora", all(os.path.isfile(f) for f in files),
          ", ".join("%d bytes" % os.path.getsize(f) for f in files if os.path.isfile(f)))

    # ---- a training round of 5 numbers at 0.5 s
    xdo("windowactivate", "--sync", sel)
    key("Return")  # Training Mode has the focus
    tr = wait_window("Kelvora-練習-")
    check("training screen", tr is not None)
    time.sleep(1.5)
    xdo("windowactivate", "--sync", tr)
    key("shift+Tab", "shift+Tab", "ctrl+a")  # to the count chooser
    xdo("type", "5")
    key("Tab", "ctrl+a")
    xdo("type", "0.5")
    key("Tab")  # START
    time.sleep(2.5)
    pressed = time.monotonic()
    xdo("key", "Return")
    onsets = watch_numbers(tr, 5, 10)
    shot("windows-training.png")
    check("5 numbers seen", len(onsets) == 5, ", ".join("%.0f" % ((o - pressed) * 1000) for o in onsets) + " ms after START")
    box = wait_window("Kelvora-答-", 10)
    time.sleep(2.0)
    xdo("windowactivate", "--sync", box)
    xdo("type", "--", "-99999")
    entered = time.monotonic()
    xdo("key", "Return")
    time.sleep(1.0)
    shot("windows-result.png")
    result = active()
    close_boxes("Kelvora-練習-")
    time.sleep(0.5)
    offsets = []
    for o in onsets:
        near = [s for s in sounds_between(o - 0.2, o + 0.2)]
        if near:
            best = min(near, key=lambda s: abs(s[0] - o))
            offsets.append(((best[0] - o) * 1000, best[1]))
    recorded = len(samples) / 2 / RATE
    check("the sink recorded (%.1f s so far)" % recorded, recorded > 5)
    streams = [l for l in run(["pactl", "list", "sink-inputs"]).stdout.splitlines()
               if "application.name" in l or "Corked" in l or "application.process.binary" in l]
    print("   streams on the sink:", "; ".join(l.strip() for l in streams) or "none", flush=True)
    check("each number's tick heard", len(offsets) == len(onsets) and len(onsets) == 5,
          ", ".join("%+.1f ms (%.0f ms long)" % x for x in offsets))
    cue = sounds_between(entered, entered + 1.0)
    check("the wrong answer's cue heard after Enter", bool(cue) and cue[0][1] > 400,
          "%.0f ms after Enter, %.0f ms long" % ((cue[0][0] - entered) * 1000, cue[0][1]) if cue else "nothing")
    check("the result said", result == "Kelvora")

    # ---- the challenge's first level
    xdo("windowactivate", "--sync", tr)
    key("Tab", "Return")  # MODE
    sel = wait_window("Kelvora-選択-")
    time.sleep(1)
    xdo("windowactivate", "--sync", sel)
    key("Tab", "Return")  # Challenge Mode
    ch = wait_window("Kelvora-挑戦-")
    check("challenge screen", ch is not None)
    time.sleep(1.5)
    xdo("windowactivate", "--sync", ch)
    key("Return")  # START
    time.sleep(1.5)
    shot("windows-challenge.png")
    box = wait_window("Kelvora-答-", 10)
    check("level 1: two numbers, then the answer box", box is not None)
    time.sleep(0.5)
    xdo("windowactivate", "--sync", box)
    xdo("type", "--", "-99999")
    xdo("key", "Return")
    time.sleep(1)
    name = None
    for _ in range(4):
        name = wait_window("Kelvora-名前-", 1)
        if name:
            break
        key("Return")
    check("game over: the name entry", name is not None)
    if name:
        xdo("windowactivate", "--sync", name)
        xdo("type", "WINE")
        key("Return")
    time.sleep(1)
    with open(files[1], "rb") as f:
        names = f.read()
    check("the ranking saved in %APPDATA%\\Kelvora", names.endswith(b"\r\n\r\n"), repr(names[:60]))

    # ---- leaving by the close box
    xdo("windowactivate", "--sync", ch)
    xdo("key", "alt+F4")
    for _ in range(10):
        if prog.poll() is not None:
            break
        time.sleep(0.5)
    if prog.poll() is None:
        shot("debug-after-close.png")
        print("still running; windows:", [xdo("getwindowname", w) for w in xdo("search", "--onlyvisible", "--name", ".").split()])
        print(run(["pgrep", "-af", "kelvora"]).stdout)
    # (A program that ended may linger as a zombie until Wine reaps it.)
    t = time.monotonic()
    while True:
        alive = [l for l in run(["ps", "-eo", "stat=,args="]).stdout.splitlines()
                 if "kelvora.exe" in l and not l.lstrip().startswith("Z")]
        if not alive or time.monotonic() - t > 10:
            break
        time.sleep(0.2)
    check("the program ended (%.1f s after the close box)" % (time.monotonic() - t), prog.poll() is not None and not alive,
          "; ".join(alive))
    # Wine's own helpers (its desktop, its services) go too, so that the
    # folder can be unmounted.
    run(["wineserver", "-k"])
    time.sleep(1)

    # ---- uninstalling
    if mounted:
        run(["umount", installed])
    r = run(["wine", installed + "/uninstall.exe", "/S"])
    for _ in range(20):
        if not os.path.exists(installed):
            break
        time.sleep(0.5)
    check("silent uninstall: the folder gone", not os.path.exists(installed))
    check("the Start-menu entry gone", not os.path.exists(lnk))
    check("the uninstall entry gone",
          run(["wine", "reg", "query", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"]).returncode != 0)
    check("the player's files kept", all(os.path.isfile(f) for f in files))

    # ---- a Kelvora running from the folder holds its files: the installer
    # and the uninstaller ask the player to close it, and a silent run stops
    # without touching them. (Wine lets the program write into Program
    # Files now that the folder is not made read-only, so it keeps the
    # player's files beside itself here.)
    r = run(["wine", SETUP, "/S"], timeout=180)
    check("installed again, silently", r.returncode == 0 and os.path.isfile(installed + "/kelvora.exe"))
    installed_win = r"C:\Program Files\Kelvora"
    prog = subprocess.Popen(["wine", installed_win + r"\kelvora.exe"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    started = wait_window("自動生成", 60) or wait_window("Kelvora-選択-", 5)
    check("started from the installed folder", started is not None)
    core = installed + "/Qt6Core.dll"
    os.utime(core, (1000000000, 1000000000))
    r = run(["wine", SETUP, "/S"], timeout=180)
    check("while it runs, a silent install stops and replaces nothing",
          r.returncode == 2 and os.path.getmtime(core) == 1000000000, "exit %d" % r.returncode)
    # The uninstaller goes on from a copy of itself in the temporary folder
    # (its exit is that copy's start): what it left is looked at after it.
    before = sorted(os.listdir(installed))
    run(["wine", installed_win + r"\uninstall.exe", "/S"], timeout=180)
    time.sleep(8)
    entry = run(["wine", "reg", "query", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"])
    check("while it runs, a silent uninstall stops and removes nothing",
          sorted(os.listdir(installed)) == before and entry.returncode == 0)
    for _ in range(6):
        box = wait_window("自動生成", 1)
        if not box:
            break
        xdo("windowactivate", "--sync", box)
        key("Return")
    sel = wait_window("Kelvora-選択-", 30)
    if sel:
        xdo("windowactivate", "--sync", sel)
        xdo("key", "alt+F4")
    try:
        prog.wait(timeout=20)
    except subprocess.TimeoutExpired:
        pass
    check("closed by the player", prog.poll() is not None)
    r = run(["wine", SETUP, "/S"], timeout=180)
    check("once it is closed, a silent install replaces its files",
          r.returncode == 0 and os.path.getmtime(core) != 1000000000, "exit %d" % r.returncode)
    r = run(["wine", installed + "/uninstall.exe", "/S"])
    for _ in range(20):
        if not os.path.exists(installed + "/kelvora.exe"):
            break
        time.sleep(0.5)
    left = sorted(os.path.relpath(os.path.join(d, f), installed) for d, _, names in os.walk(installed) for f in names)
    check("and a silent uninstall removes them, the player's files left",
          left == ["DATA/Data1.data", "DATA/Data2.data", "Kelvora.config"], ", ".join(left))
    run(["wineserver", "-k"])

    # ---- installing as a player does, in a prefix of its own. Wine has no
    # Japanese UI font of Windows's; IPA P Gothic stands in for MS UI
    # Gothic, to which Windows maps the installer's "MS Shell Dlg".
    env2 = dict(env, WINEPREFIX=os.path.join(work, "prefix2"))
    run(["wineboot", "-i"], timeout=300, environment=env2)
    run(["wine", "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", "MS UI Gothic", "/d", "IPAPGothic", "/f"],
        environment=env2)
    run(["wineserver", "-w"], timeout=300, environment=env2)
    installed2 = os.path.join(env2["WINEPREFIX"], "drive_c/Program Files/Kelvora")
    setup = subprocess.Popen(["wine", SETUP], env=env2, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    page = wait_window("Kelvora %s セットアップ" % VERSION, 60)
    check("the installer's first page", page is not None)
    time.sleep(1)
    shot("windows-setup-directory.png")
    if page:
        xdo("windowactivate", "--sync", page)
        key("Return")  # インストール
    for _ in range(120):
        if os.path.isfile(installed2 + "/uninstall.exe"):
            break
        time.sleep(0.5)
    time.sleep(3)
    shot("windows-setup-finish.png")
    setups = [pid for name, _, pid in processes(env2) if name == os.path.basename(SETUP).lower()]
    if page:
        xdo("windowactivate", "--sync", page)
        key("Return")  # 完了, with Kelvora を実行 ticked
    box = wait_window("自動生成", 60)
    check("the finish page started Kelvora", box is not None)
    procs_now = processes(env2)
    parents = [ppid for name, ppid, _ in procs_now if name == "kelvora.exe"]
    names = {pid: name for name, _, pid in procs_now}
    check("started by the shell, not by the installer", len(parents) == 1 and setups and parents[0] not in setups,
          "its parent %s, the installer %s" % ([names.get(p, p) for p in parents], setups))
    try:
        setup.wait(timeout=30)
    except subprocess.TimeoutExpired:
        pass
    check("the installer ended", setup.poll() == 0, "exit %s" % setup.poll())
    run(["wineserver", "-k"], environment=env2)
finally:
    run(["wineserver", "-k"])
    if "env2" in globals():
        run(["wineserver", "-k"], environment=env2)
    for p in reversed(procs):
        p.terminate()
    shutil.rmtree(work, ignore_errors=True)

print("%d steps failed" % len(failed) if failed else "every step as a player expects it")
sys.exit(1 if failed else 0)

"""A desktop of a test's own for the real program, as a player has it: an X
server (Xvfb), with a window manager unless a test does without, a D-Bus
session with the accessibility bus, the program copied into a folder of its
own with the files a test gives it, and the keyboard (xdotool). Everything
is ended and removed when the test ends.

Exit code 77 (CTest's skip) when a package the test needs is missing.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
# A line of Orca's debug log that holds what it said.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{")

# The program's folder as a player who has played before leaves it: the
# settings (blue positive, red negative, black ground, the full-screen
# display off, sound off) and a ranking.
SETTINGS = b'16711680\r\n255\r\n0\r\n#FALSE#\r\n#TRUE#\r\n0\r\n'
NAMES = [b'AAAAAAAA', b'BBBBBBBB', b'CCCCCCCC', b'DDDDDDDD', b'EEEEEEEE']
SCORES = [b'150000', b'130000', b'100000', b'70000', b'50000']


def need_pyatspi():
    try:
        import gi
        gi.require_version('Atspi', '2.0')
        import pyatspi  # noqa: F401
    except (ImportError, ValueError):
        print('SKIP: not installed: python3-pyatspi (./kelvora.sh test installs it)')
        sys.exit(SKIP)


def need(*programs):
    missing = [p for p in programs if not shutil.which(p) and not os.path.exists(p)]
    if missing:
        print('SKIP: not installed: ' + ', '.join(missing) + ' (./kelvora.sh test installs them)')
        sys.exit(SKIP)


class Session:
    def __init__(self, program_dir, with_ranking=True, accessibility_on=True, window_manager=True):
        self.work = tempfile.mkdtemp(prefix='kelvora-sr-')
        self.procs = []
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(('QT_', 'WAYLAND_', 'DBUS_', 'XDG_', 'PULSE_', 'AT_SPI'))}
        for d in ('home', 'config', 'data', 'cache', 'run'):
            os.makedirs(os.path.join(self.work, d), mode=0o700)
        env.update(HOME=self.work + '/home', XDG_CONFIG_HOME=self.work + '/config',
                   XDG_DATA_HOME=self.work + '/data', XDG_CACHE_HOME=self.work + '/cache',
                   XDG_RUNTIME_DIR=self.work + '/run', LANG='C.UTF-8', NO_AT_BRIDGE='0',
                   QT_QPA_PLATFORM='xcb')
        if accessibility_on:
            # What a running screen reader switches on for every program; a
            # test that runs Orca leaves it to Orca.
            env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'
        self.env = env
        self._start_x(window_manager)
        bus = subprocess.run(['dbus-daemon', '--session', '--fork', '--print-address=1', '--print-pid=1'],
                             env=env, capture_output=True, text=True, check=True).stdout.split('\n')
        env['DBUS_SESSION_BUS_ADDRESS'] = bus[0].strip()
        self.bus_pid = int(bus[1])
        os.environ.update({k: env[k] for k in ('DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR', 'HOME')})
        self.folder = os.path.join(self.work, 'Kelvora')
        shutil.copytree(program_dir, self.folder, symlinks=True)
        open(os.path.join(self.folder, 'Kelvora.config'), 'wb').write(SETTINGS)
        if with_ranking:
            os.makedirs(os.path.join(self.folder, 'DATA'), exist_ok=True)
            open(os.path.join(self.folder, 'DATA', 'Data1.data'), 'wb').write(b''.join(n + b'\r\n' for n in NAMES) + b'\r\n')
            open(os.path.join(self.folder, 'DATA', 'Data2.data'), 'wb').write(b''.join(s + b'\r\n' for s in SCORES) + b'\r\n')
        self.game = None

    def _start_x(self, window_manager):
        read, write = os.pipe()
        self.start(['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                   pass_fds=(write,))
        os.close(write)
        number = b''
        while not number.endswith(b'\n'):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError('Xvfb did not start')
            number += chunk
        os.close(read)
        self.env['DISPLAY'] = ':' + number.decode().strip()
        if window_manager:
            self.start(['openbox'])
            time.sleep(0.5)

    def start(self, args, **kw):
        p = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def play(self):
        """Starts the program as a player does, from its folder."""
        self.game = self.start([os.path.join(self.folder, 'kelvora')], cwd=self.folder)
        return self.game

    def key(self, *keys):
        """Presses each key in turn; a chord (alt+c) as a hand does, the
        modifier held down a moment before and after the key, which a
        screen reader's key handling under load does not reorder."""
        for k in keys:
            *held, last = k.split('+')
            xdotool = ['xdotool']
            for m in held:
                xdotool += ['keydown', m, 'sleep', '0.05']
            xdotool += ['key', last]
            for m in reversed(held):
                xdotool += ['sleep', '0.05', 'keyup', m]
            subprocess.run(xdotool, env=self.env, check=True)
            time.sleep(0.15)

    def type(self, text):
        subprocess.run(['xdotool', 'type', '--delay', '60', '--', text], env=self.env, check=True)
        time.sleep(0.15)

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        shutil.rmtree(self.work, ignore_errors=True)


class Orca:
    """Orca on the session, speaking through speech-dispatcher, with its
    debug log as the witness of what it said. The log is written a line at a
    time, so that a test reads each step's speech as it comes."""

    def __init__(self, sess):
        self.log = os.path.join(sess.work, 'orca.log')
        launcher = os.path.join(sess.work, 'orca-lines.py')
        with open(launcher, 'w') as f:
            f.write(
                'import builtins, runpy, sys\n'
                'log = %r\n'
                'real = builtins.open\n'
                'def lines(file, mode="r", buffering=-1, *args, **kw):\n'
                '    if file == log and "w" in mode:\n'
                '        buffering = 1\n'
                '    return real(file, mode, buffering, *args, **kw)\n'
                'builtins.open = lines\n'
                'sys.argv = ["orca", "--debug-file=" + log, "--replace"]\n'
                'runpy.run_path("/usr/bin/orca", run_name="__main__")\n' % self.log)
        # Speech needs a sound server to speak into.
        pulse = os.path.join(sess.work, 'pulse')
        sess.env.update(PULSE_SERVER='unix:' + pulse, PULSE_RUNTIME_PATH=sess.work, PULSE_STATE_PATH=sess.work)
        sess.start(['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--log-level=error',
                    '--load=module-native-protocol-unix socket=' + pulse, '--load=module-null-sink sink_name=null'])
        sess.start(['/usr/bin/python3', launcher])
        self.seen = 0
        end = time.monotonic() + 30
        while time.monotonic() < end and not any('Screen reader on' in s for s in self.said(mark=False)):
            time.sleep(0.2)

    def said(self, mark=True):
        """What Orca has said since the last call, utterance by utterance."""
        try:
            with open(self.log, encoding='utf-8', errors='replace') as f:
                lines = [m.group(1) for m in map(SPOKEN.search, f) if m]
        except FileNotFoundError:
            return []
        new = lines[self.seen:]
        if mark:
            self.seen = len(lines)
        return new

    def settle(self, quiet=1.0, timeout=15.0):
        """Waits for Orca to speak, then until it has been silent for `quiet`
        seconds; returns what it said meanwhile. (Every step of a journey
        makes it say something, at least the key's name.)"""
        spoken, last = [], None
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            new = self.said()
            if new:
                spoken += new
                last = time.monotonic()
            elif last is not None and time.monotonic() - last >= quiet:
                break
            time.sleep(0.1)
        return spoken


class Checks:
    """Each check printed as it is made; the session ended and the exit
    code set when the test stops, early or not."""

    def __init__(self, sess):
        self.session = sess
        self.failures = []

    def __call__(self, ok, what):
        print(('ok     ' if ok else 'FAILED ') + what, flush=True)
        if not ok:
            self.failures.append(what)
        return ok

    def stop(self, what=None):
        """Ends the test; `what` is what did not come."""
        if what:
            self(False, 'in time: ' + what)
        self.session.close()
        print('%d failed' % len(self.failures) if self.failures else 'all passed', flush=True)
        sys.exit(1 if self.failures else 0)


class Witness:
    """The events a screen reader listens to, and the tree it reads."""

    def __init__(self, sess, check):
        import pyatspi
        self.session, self.check = sess, check
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []
        pyatspi.Registry.registerEventListener(self._on, 'object:state-changed:focused',
                                               'object:property-change:accessible-name', 'window:activate')

    def ancestor(self, acc, role):
        while acc is not None and acc.getRoleName() != role:
            acc = acc.parent
        return acc

    def _on(self, event):
        try:
            if event.type.startswith('object:state-changed:focused') and not event.detail1:
                return
            src = event.source
            states = src.getState()
            kind = ('focus' if 'focused' in event.type else 'name' if 'accessible-name' in event.type else 'activate')
            self.events.append(dict(type=kind,
                                    role=src.getRoleName(), name=src.name, description=src.description,
                                    sensitive=states.contains(self.pyatspi.STATE_SENSITIVE), source=src))
        except Exception:
            pass  # an object gone before it could be read

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while self.context.iteration(False):
                pass
            time.sleep(0.01)

    def take(self):
        taken, self.events = self.events, []
        return taken

    def wait(self, what, test, timeout=10.0):
        """Pumps until an event passes `test`; returns it with what came before."""
        seen = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.05)
            for i, e in enumerate(self.events):
                if test(e):
                    seen += self.events[:i + 1]
                    self.events = self.events[i + 1:]
                    return e, seen
            seen += self.events
            self.events = []
        print('the last events:', [(e['type'], e['role'], e['name']) for e in seen[-6:]])
        self.check.stop(what)

    def focus(self, what, test=lambda e: True, timeout=10.0):
        return self.wait(what, lambda e: e['type'] == 'focus' and test(e), timeout)

    def application(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.session.game.pid:
                return app
        self.check.stop('the program among the desktop\'s applications')

    def find(self, root, test):
        found = []

        def walk(acc):
            try:
                if test(acc):
                    found.append(acc)
                children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
            except Exception:
                return  # gone while being read
            for child in children:
                if child is not None:
                    walk(child)
        walk(root)
        return found

    def showing(self, acc):
        s = acc.getState()
        return s.contains(self.pyatspi.STATE_SHOWING) and s.contains(self.pyatspi.STATE_VISIBLE)

    def held(self, acc):
        """Whether the object's parent holds it where it says it is."""
        try:
            i = acc.getIndexInParent()
            return i >= 0 and acc.parent.getChildAtIndex(i) == acc
        except Exception:
            return False

    def labelled_by(self, acc):
        for r in acc.getRelationSet():
            if r.getRelationType() == self.pyatspi.RELATION_LABELLED_BY:
                return [r.getTarget(i).name for i in range(r.getNTargets())]
        return []


def texts(witness, root):
    """Every name and description in a part of the tree."""
    return [t for acc in witness.find(root, lambda a: True) for t in (acc.name, acc.description) if t]


def said_once(witness, alert, text):
    """A message box's text is read once: no name or description of the box
    or of what it holds repeats it."""
    return texts(witness, alert).count(text) == 1


def shown_numbers(witness, events):
    """The numbers a round flashed, as the number label's name read them
    (the challenge's figures are labels with numbers too, but each is
    labelled by its caption)."""
    return [int(e['name']) for e in events
            if e['type'] == 'name' and e['role'] == 'label' and re.fullmatch(r'-?\d+', e['name'] or '')
            and not witness.labelled_by(e['source'])]

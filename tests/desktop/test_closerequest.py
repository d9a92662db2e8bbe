#!/usr/bin/python3
"""A close request reaches the program however it is sent, with no window
manager between: sent to the selection screen, or to the program's hidden
window that carries its name ("Kelvora", Qt's client leader, which a tool
looking for the program by name finds first, even before any screen
exists), the program closes; sent while the messages of a first start are
up, it closes once they are answered. Each case on five fresh starts.

Usage: test_closerequest.py PROGRAM_DIR
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session

session.need('Xvfb', 'dbus-daemon')
try:
    from Xlib import X, display, protocol
except ImportError:
    print('SKIP: not installed: python3-xlib (./kelvora.sh test installs it)')
    sys.exit(session.SKIP)

STARTS = 5
s = session.Session(sys.argv[1], window_manager=False)
check = session.Checks(s)
x = display.Display(s.env['DISPLAY'])
WM_PROTOCOLS = x.intern_atom('WM_PROTOCOLS')
WM_DELETE_WINDOW = x.intern_atom('WM_DELETE_WINDOW')
NET_WM_NAME = x.intern_atom('_NET_WM_NAME')
UTF8 = x.intern_atom('UTF8_STRING')
WM_CLIENT_LEADER = x.intern_atom('WM_CLIENT_LEADER')


def windows():
    """Every top-level window: (window, its name, whether it is shown)."""
    found = []
    for w in x.screen().root.query_tree().children:
        try:
            prop = w.get_full_property(NET_WM_NAME, UTF8)
            found.append((w, prop.value.decode('utf-8', 'replace') if prop else '',
                          w.get_attributes().map_state == X.IsViewable))
        except Exception:
            pass  # gone while being read
    return found


def windows_named(name, mapped=None):
    return [w for w, n, shown in windows() if n == name and (mapped is None or shown == mapped)]


def client_leader(timeout=10.0):
    """The program's client leader: the window named Kelvora that names
    itself as the leader (a screen or a message box being made can bear the
    program's name for a moment too)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for w in windows_named('Kelvora'):
            try:
                prop = w.get_full_property(WM_CLIENT_LEADER, X.AnyPropertyType)
            except Exception:
                continue
            if prop is not None and len(prop.value) and prop.value[0] == w.id:
                return w
        time.sleep(0.005)
    return None


def wait_for(name, mapped=None, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = windows_named(name, mapped)
        if found:
            return found[0]
        time.sleep(0.005)
    return None


def shown_names():
    return [n for _, n, shown in windows() if shown]


def mapped(window):
    try:
        return window.get_attributes().map_state == X.IsViewable
    except Exception:
        return False


def wait_for_message(game, timeout=5.0):
    """The message box up, once the program shows one; None once the
    selection screen is there (or the program has gone)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end and game.poll() is None:
        for w, name, shown in windows():
            if not shown:
                continue
            if name == 'Kelvora-選択-':
                return None
            if name:
                return w
        time.sleep(0.01)
    return None


def ask_to_close(window):
    window.send_event(protocol.event.ClientMessage(window=window, client_type=WM_PROTOCOLS,
                                                   data=(32, [WM_DELETE_WINDOW, X.CurrentTime, 0, 0, 0])),
                      event_mask=0)
    x.flush()


def closes(game, seconds=5.0):
    try:
        return game.wait(seconds) == 0
    except subprocess.TimeoutExpired:
        return False


def start():
    game = s.play()
    if not wait_for('Kelvora-選択-', mapped=True):
        check.stop('the selection screen')
    return game


for case in ('the selection screen', 'the hidden window named Kelvora', 'the hidden window before any screen'):
    closed = 0
    for _ in range(STARTS):
        if case == 'the selection screen':
            game = start()
            time.sleep(0.5)
            ask_to_close(wait_for('Kelvora-選択-', mapped=True))
        elif case == 'the hidden window before any screen':
            # A first start: the messages that say the files are made come
            # before the selection screen.
            for f in ('Kelvora.config', 'DATA/Data1.data', 'DATA/Data2.data'):
                if os.path.exists(os.path.join(s.folder, f)):
                    os.remove(os.path.join(s.folder, f))
            game = s.play()
            leader = client_leader()
            if not leader or windows_named('Kelvora-選択-', mapped=True):
                check.stop('the program\'s hidden window before the selection screen')
            ask_to_close(leader)
            # The player answers the messages, and nothing more: a key only
            # while a message is up (a message goes only with its key), so
            # that none reaches the selection screen.
            for _ in range(10):
                message = wait_for_message(game)
                if message is None:
                    break
                s.key('Return')
                end = time.monotonic() + 3
                while time.monotonic() < end and mapped(message):
                    time.sleep(0.01)
        else:
            # As a tool that waits for a window named Kelvora finds it.
            game = s.play()
            leader = client_leader()
            if not leader or not wait_for('Kelvora-選択-', mapped=True):
                check.stop('the program\'s windows')
            time.sleep(0.5)
            ask_to_close(leader)
        if closes(game):
            closed += 1
        else:
            print('(not closed; shown: %s)' % shown_names())
            game.kill()
            game.wait()
    check(closed == STARTS, 'a close request to %s closes the program: %d of %d starts' % (case, closed, STARTS))
check.stop()

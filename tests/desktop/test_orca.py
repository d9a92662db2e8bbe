#!/usr/bin/python3
"""What Orca says to a blind player on the road from the first start to a
game over, keyboard only: Orca itself runs on the session, speaking through
speech-dispatcher into a sound server of the test's own, and its debug log
is the witness of every utterance. The sums are worked out from what the
accessibility bus carried during the round, as a screen reader receives it.

Usage: test_orca.py PROGRAM_DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session

session.need('Xvfb', 'openbox', 'xdotool', 'dbus-daemon', '/usr/libexec/at-spi-bus-launcher', '/usr/bin/orca',
             'speech-dispatcher', 'pulseaudio')
session.need_pyatspi()

session.SCORES[4] = b'5000'
# Orca switches the program's accessibility on, as it does on a desktop.
s = session.Session(sys.argv[1], accessibility_on=False)
check = session.Checks(s)
orca = session.Orca(s)
if not orca.settle():
    check.stop('Orca to start')
w = session.Witness(s, check)
s.play()
w.focus('the selection screen', lambda e: e['name'] == 'Training Mode', 20)
orca.settle()


def step(what, *keys, typed=None):
    """Presses the keys and returns what Orca said about them, joined."""
    if typed:
        s.type(typed)
    s.key(*keys)
    said = ' | '.join(orca.settle())
    print('%-28s %s' % (what + ':', said), flush=True)
    return said


def start_round():
    """Presses START; returns what Orca said until the answer box, and the
    numbers the round named."""
    w.take()
    s.key('space')
    w.focus('the screen once START is pressed', lambda e: e['role'] == 'frame')
    e, during = w.focus('the answer entry', lambda e: e['name'] == '答え')
    said = ' | '.join(orca.settle())
    print('%-28s %s' % ('START:', said), flush=True)
    return said, session.shown_numbers(w, during)


def hears(said, *parts, never=()):
    return all(p in said for p in parts) and not any(n in said for n in never)


def once(said, text):
    return said.count(text) == 1


said = step('Training Mode', 'space')
check(hears(said, 'Kelvora-練習-', 'START push button'), 'the training screen opens on START')
for caption, unit in (('間隔:', '秒'), ('コマ数:', 'コマ'), ('桁数:', '桁')):
    said = step('shift+Tab', 'shift+Tab')
    check(hears(said, caption, 'combo box', '単位: ' + unit), 'the chooser %s is read with its unit %s' % (caption, unit))
s.key('Tab', 'Tab', 'Tab')
orca.settle()

# START: the round is said to run; nothing grayed is read.
said, numbers = start_round()
check(hears(said, '出題中', '答え', never=('grayed',)), 'START: the round is said to run, then the answer box')
check(len(numbers) == 1, 'the round named one number: %s' % numbers)
# (The numbers themselves are not spoken during the round.)
check(not any(str(abs(n)) in said.replace('Kelvora', '') for n in numbers if n), 'the number is not spoken during the round')

said = step('a wrong answer', 'Return', typed=str(sum(numbers) + 1))
check(once(said, '不正解!'), 'the verdict is said once')
said = step('OK', 'Return')
check(once(said, 'Ans:%d' % sum(numbers)), 'the sum is said once, and it is the sum of the signed names read')
step('OK', 'Return')

# The settings menu: its submenu and its tickable items as such.
said = step('alt+c', 'alt+c')
check(hears(said, '配色(C)', 'menu'), 'the colours item is announced as a menu')
said = step('Down', 'Down')
check(hears(said, '数値表示を最大化(M)', 'check box', 'not checked'), 'an unticked item is read as not checked')
said = step('Down', 'Down')
check(hears(said, '効果音の無効(S)', 'check box', 'checked', never=('not checked',)), 'a ticked item is read as checked')
said = step('Escape', 'Escape')
check(hears(said, '設定(C)', 'menu'), 'the settings menu is announced as a menu')
s.key('Escape')
orca.settle()

# The information screen: both links by Tab.
step('alt+h', 'alt+h')
said = step('Down Return', 'Down', 'Return')
check(hears(said, 'Kelvora-情報-'), 'the information screen opens')
said = step('Tab', 'Tab')
check(hears(said, '@', 'link'), 'Tab reaches the mail link')
said = step('Tab', 'Tab')
check(hears(said, 'https://', 'link'), 'Tab reaches the web link')
step('Escape', 'Escape')

# The challenge: a won level, then the score and level where the focus lands.
step('MODE', 'Tab', 'space')
said = step('Challenge Mode', 'Tab', 'space')
check(hears(said, 'Kelvora-挑戦-', 'START push button'), 'the challenge screen opens on START')
said, numbers = start_round()
check(hears(said, '出題中', never=('grayed',)), 'challenge START: the round is said to run')
check(len(numbers) == 2, 'the challenge round named two numbers: %s' % numbers)
said = step('the right answer', 'Return', typed=str(sum(numbers)))
check(once(said, '正解!!'), 'the right answer is said once')
said = step('OK', 'Return')
score = re.search(r'SCORE: (\d+)、LV\. 2', said)
check(hears(said, 'NEXT push button') and score and score.group(1) != '0',
      'after the won level: NEXT with the score and the level')
score = score.group(1) if score else '?'


# A wrong answer ends the game; the name goes into the ranking.
w.take()
s.key('space')
e, during = w.focus('the answer entry', lambda e: e['name'] == '答え')
orca.settle()
step('a wrong answer', 'Return', typed=str(sum(session.shown_numbers(w, during)) + 1))
step('OK', 'Return')
said = step('OK', 'Return')
check(hears(said, '名前'), 'the name entry is read')
step('the name', 'Return', typed='KELVORA')
step('Tab', 'Tab')
said = step('RANKING', 'space')
places = ['%s %s %s' % (p, n, c) for p, n, c in zip(('壱', '弐', '参', '四', '五'),
                                                   ['AAAAAAAA', 'BBBBBBBB', 'CCCCCCCC', 'DDDDDDDD', 'KELVORA'],
                                                   ['150000', '130000', '100000', '70000', score])]
check(hears(said, 'Kelvora-成績表-', '、'.join(places), 'Close push button'),
      'the ranking\'s first opening reads its five places in order: %s' % '、'.join(places))
step('Escape', 'Escape')
check.stop()

#!/usr/bin/python3
"""What a screen reader receives from the real program, over AT-SPI, on a
blind player's road from the first start to a game over, keyboard only: the
focus, the names, descriptions, roles and states of what it lands on, and
the names that change while it sits still.

Usage: test_atspi.py PROGRAM_DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session

session.need('Xvfb', 'openbox', 'xdotool', 'dbus-daemon', '/usr/libexec/at-spi-bus-launcher')
session.need_pyatspi()

# A low fifth place, so that the game below enters the ranking.
session.SCORES[4] = b'5000'
s = session.Session(sys.argv[1])
check = session.Checks(s)
w = session.Witness(s, check)
s.play()
e, _ = w.focus('the selection screen', lambda e: e['name'] == 'Training Mode', 20)



def answer(number, what):
    """Types the number (None: nothing) and Enter; returns the message box
    that comes, once its OK has the focus."""
    if number is not None:
        s.type(str(number))
    s.key('Return')
    e, _ = w.focus(what, lambda e: e['name'] == 'OK')
    return w.ancestor(e['source'], 'alert')


# The training screen: the choosers with their captions and units.
s.key('space')
w.focus('START on the training screen', lambda e: e['name'] == 'START')
for caption, unit in (('間隔:', '秒'), ('コマ数:', 'コマ'), ('桁数:', '桁')):
    s.key('shift+Tab')
    e, _ = w.focus('a chooser', lambda e: e['role'] == 'combo box')
    check(w.labelled_by(e['source']) == [caption] and e['description'] == '単位: ' + unit,
          'chooser %s reads with its unit: labelled by %s, described as %r' % (caption, w.labelled_by(e['source']),
                                                                              e['description']))
s.key('Tab', 'Tab', 'Tab')
w.focus('START again', lambda e: e['name'] == 'START')

# START: the focus moves to the screen, which says the round runs, and never
# to a control that the round locked.
s.key('space')
e, before = w.focus('the screen once START is pressed', lambda e: e['role'] == 'frame')
check(e['name'] == 'Kelvora-練習-' and e['description'] == '出題中',
      'START: focus on the screen "%s", described %r' % (e['name'], e['description']))
check(all(x['sensitive'] for x in before if x['type'] == 'focus'), 'START: no focus on a locked control')
e, during = w.focus('the answer entry', lambda e: e['name'] == '答え')
check(all(x['sensitive'] for x in during if x['type'] == 'focus'), 'the round: no focus on a locked control')
numbers = session.shown_numbers(w, during)
check(len(numbers) == 1, 'the round: the number label named once per number: %s' % numbers)
# A wrong answer: the sum is told, and it is the sum of the signed names.
alert = answer(sum(numbers) + 1, 'the verdict')
check(session.said_once(w, alert, '不正解!'), 'the verdict 不正解! is read once: %s' % session.texts(w, alert))
alert = answer(None, 'the sum')
expected = 'Ans:%d' % sum(numbers)
check(session.said_once(w, alert, expected), 'the sum is read once and is the sum of the names read: %s in %s'
      % (expected, session.texts(w, alert)))
s.key('Return')
w.focus('START after the round', lambda e: e['name'] == 'START')

# The settings menu: its submenu is a menu, its tickable items check boxes.
s.key('alt+c')
e, _ = w.focus('the settings menu', lambda e: e['name'] == '配色(C)')
# Qt's bridge has no role for a menu inside a menu; a popup menu is
# announced as a menu.
check(e['role'] == 'popup menu' and w.held(e['source']),
      'the colours item opens a submenu: role %s, held by its menu: %s' % (e['role'], w.held(e['source'])))
for name, ticked in (('数値表示を最大化(M)', False), ('効果音の無効(S)', True)):
    s.key('Down')
    e, _ = w.focus(name, lambda e: e['name'] == name)
    st = e['source'].getState()
    # (Qt's bridge passes on no "checkable" state; the role says it.)
    # A screen reader drops an item that its menu does not hold.
    check(e['role'] == 'check box' and st.contains(w.pyatspi.STATE_CHECKED) == ticked and w.held(e['source']),
          '%s is a check box, %s, held by its menu: role %s, states %s, held %s'
          % (name, 'ticked' if ticked else 'not ticked', e['role'],
             [w.pyatspi.stateToString(x) for x in st.getStates()], w.held(e['source'])))
s.key('Escape', 'Escape')
app = w.application()
bar = w.find(app, lambda a: a.getRoleName() == 'menu bar' and w.showing(a))[0]
check([(c.name, c.getRoleName(), c.getIndexInParent()) for c in bar] == [('設定(C)', 'popup menu', 0), ('ヘルプ(H)', 'popup menu', 1)],
      'the menu bar holds two menus: %s' % [(c.name, c.getRoleName(), c.getIndexInParent()) for c in bar])

# The information screen: its mail and web links are reached by Tab.
s.key('alt+h')
w.focus('the help menu', lambda e: e['name'] == 'READ MEを開く(R)')
s.key('Down', 'Return')
w.focus('the information screen', lambda e: e['name'] == 'ホームページを開く')
links = []
for _ in range(2):
    s.key('Tab')
    e, _ = w.focus('the next control', timeout=5)
    links.append((e['role'], e['name']))
check([r for r, _ in links] == ['link', 'link'] and '@' in links[0][1],
      'Tab reaches the mail link, then the web link: %s' % links)
s.key('Escape')
w.focus('back on the training screen', lambda e: e['name'] == 'START')

# The challenge: a right answer, then the figures where the focus lands.
s.key('Tab', 'space')
w.focus('the selection screen', lambda e: e['name'] == 'Training Mode')
s.key('Tab', 'space')
w.focus('START on the challenge screen', lambda e: e['name'] == 'START')
s.key('space')
e, _ = w.focus('the challenge screen once START is pressed', lambda e: e['role'] == 'frame')
check(e['name'] == 'Kelvora-挑戦-' and e['description'] == '出題中',
      'challenge START: focus on the screen "%s", described %r' % (e['name'], e['description']))
e, during = w.focus('the answer entry', lambda e: e['name'] == '答え')
numbers = session.shown_numbers(w, during)
check(len(numbers) == 2, 'the challenge round: two numbers named: %s' % numbers)
alert = answer(sum(numbers), 'the verdict')
check(session.said_once(w, alert, '正解!!'), 'the right answer, with the signed names: 正解!! read once: %s' % session.texts(w, alert))
s.key('Return')
e, _ = w.focus('NEXT', lambda e: e['name'] == 'NEXT')
app = w.application()
figures = {}
for caption in ('SCORE:', 'LV.'):
    labels = w.find(app, lambda a: a.getRoleName() == 'label' and w.labelled_by(a) == [caption])
    figures[caption] = labels[0].name if labels else None
check(figures['LV.'] == '2' and re.fullmatch(r'[1-9]\d*', figures['SCORE:'] or ''),
      'the figures read as shown, each labelled by its caption: %s' % figures)
check(e['description'] == '次。SCORE: %s、LV. 2' % figures['SCORE:'],
      'NEXT, where the focus lands, tells the score and the level: %r' % e['description'])
score = figures['SCORE:']

# A wrong answer ends the game; the name goes into the ranking.
s.key('space')
e, during = w.focus('the answer entry', lambda e: e['name'] == '答え')
answer(sum(session.shown_numbers(w, during)) + 1, 'the verdict')
answer(None, 'the sum')
s.key('Return')
w.focus('the name entry', lambda e: e['name'] == '名前')
s.type('KELVORA')
s.key('Return')
w.focus('START after the game over', lambda e: e['name'] == 'START')

# The ranking's first opening after the game over: every place shows.
s.key('Tab')
w.focus('RANKING', lambda e: e['name'] == 'RANKING')
s.key('space')
w.focus('the ranking', lambda e: e['name'] == 'Close')
w.pump(0.5)
app = w.application()
ranking = [d for d in w.find(app, lambda a: a.getRoleName() == 'dialog' and a.name == 'Kelvora-成績表-')]
labels = w.find(ranking[0], lambda a: a.getRoleName() == 'label') if ranking else []
read = [(a.name, w.showing(a)) for a in labels]
names = [n.decode() for n in session.NAMES[:4]] + ['KELVORA']
scores = [n.decode() for n in session.SCORES[:4]] + [score]
check(read == [(t, True) for pair in zip(names, scores) for t in pair],
      'the ranking\'s five places show, in order: %s' % read)
s.key('Escape')
w.focus('back on the challenge screen', lambda e: e['name'] == 'RANKING')
check.stop()

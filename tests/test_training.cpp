// The training screen and the answer entry: the choosers, START and its
// checks, the lock during a round, a whole round answered through the real
// dialog, and the answer box's keys.
#include "display/flashtimer.h"
#include "core/clock.h"
#include "core/menu.h"
#include "core/module1.h"
#include "core/random.h"
#include "display/presenter.h"
#include "game/form1.h"
#include "game/form5.h"
#include "game/numberlabel.h"
#include "support/fixture.h"
#include "support/pictures.h"

#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace {

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Whether the controls and menus a round locks are all enabled (or all not).
bool unlocked(Form1* f, bool expected)
{
    for (QWidget* w : std::initializer_list<QWidget*>{f->Combo1, f->Combo2, f->Combo3, f->Command1, f->Command2, f->Command3})
        if (w->isEnabled() != expected)
            return false;
    return f->Menus.IDMCustom->menuAction()->isEnabled() == expected
        && f->Menus.IDMHelp->menuAction()->isEnabled() == expected;
}

// Types `keys` into the answer entry as soon as it opens, then Enter.
void answerWith(AppFixture& app, const QString& keys)
{
    app.modal.Expect<Form5>([keys](Form5* d) {
        QTest::keyClicks(d->Text1, keys);
        QTest::keyClick(d->Text1, Qt::Key_Return);
    });
}

} // namespace

class TrainingTest : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTheListsAndTexts()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        QCOMPARE(f->windowTitle(), QStringLiteral("Kelvora-練習-"));
        QCOMPARE(items(f->Combo1), QStringList({"1", "2", "3", "4", "5"}));
        QCOMPARE(items(f->Combo2).size(), 15);
        QCOMPARE(items(f->Combo2).last(), QStringLiteral("15"));
        QCOMPARE(items(f->Combo3).first(), QStringLiteral("0.1"));
        QCOMPARE(items(f->Combo3).last(), QStringLiteral("2.0"));
        QCOMPARE(items(f->Combo3).size(), 20);
        for (QComboBox* c : {f->Combo1, f->Combo2, f->Combo3})
            QVERIFY(c->isEditable());
        QCOMPARE(f->Combo1->currentText(), QStringLiteral("1"));
        QCOMPARE(f->Combo2->currentText(), QStringLiteral("1"));
        QCOMPARE(f->Combo3->currentText(), QStringLiteral("1.0"));
        QCOMPARE(f->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(f->Label1->palette().color(QPalette::Window), QColor(0, 0, 0));
        QCOMPARE(f->Label1->text(), QString());
        QVERIFY(unlocked(f, true));
        QCOMPARE(f->Playing, FlagFalse);
        QVERIFY(!f->Timer1->isActive());
        QCOMPARE(app.desktop.sound, QStringList({"Form1 Prepare"}));
    }

    // START also paints the label once more as it stands, so that the first
    // number goes to the window system the way every later one does, a
    // repaint of the label one interval after the number before.
    void startLocksAndRunsThePreciseTimer()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        f->Combo1->setCurrentText("3");
        f->Combo2->setCurrentText("12");
        f->Combo3->setCurrentText("0.3");
        QCoreApplication::processEvents();
        struct Paints : QObject {
            int n = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        f->Label1->installEventFilter(&paints);
        f->Command1->click();
        QCOMPARE(paints.n, 1);
        QCOMPARE(f->Round.Digits, qint16(3));
        QCOMPARE(f->Round.Count, qint16(12));
        QCOMPARE(f->Round.Interval, 0.3f);
        QVERIFY(f->Timer1->isActive());
        QCOMPARE(f->Timer1->interval(), 300);
        QCOMPARE(f->Timer1->timerType(), Qt::PreciseTimer);
        QVERIFY(unlocked(f, false));
        // The focus waits on the screen, which says that the round runs.
        QCOMPARE(f->focusWidget(), f);
        QCOMPARE(f->accessibleDescription(), QStringLiteral("出題中"));
        QCOMPARE(f->Playing, FlagTrue);
        QVERIFY(app.desktop.log.isEmpty());
    }

    // Chooser texts outside the lists start no round and say what is allowed.
    void startRefusesTextsOutsideTheLists_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("message");
        const QString d = QStringLiteral("桁数は1～5の整数を入力してください");
        const QString c = QStringLiteral("コマ数は1～15の整数を入力してください");
        const QString i = QStringLiteral("間隔は0.1～2.0秒の範囲で入力してください");
        QTest::newRow("digits 0") << "0" << "1" << "1.0" << d;
        QTest::newRow("digits 6") << "6" << "1" << "1.0" << d;
        QTest::newRow("digits 5.5 rounds to 6") << "5.5" << "1" << "1.0" << d;
        QTest::newRow("digits 0.5 rounds to 0") << "0.5" << "1" << "1.0" << d;
        QTest::newRow("digits empty") << "" << "1" << "1.0" << d;
        QTest::newRow("digits words") << "abc" << "1" << "1.0" << d;
        QTest::newRow("count 0") << "1" << "0" << "1.0" << c;
        QTest::newRow("count 16") << "1" << "16" << "1.0" << c;
        QTest::newRow("count 99999") << "1" << "99999" << "1.0" << c;
        QTest::newRow("interval 0") << "1" << "1" << "0" << i;
        QTest::newRow("interval 0.05") << "1" << "1" << "0.05" << i;
        QTest::newRow("interval 2.1") << "1" << "1" << "2.1" << i;
        QTest::newRow("interval empty") << "1" << "1" << "" << i;
        QTest::newRow("valid edges") << "5" << "15" << "2.0" << "";
        QTest::newRow("valid 4.5 rounds to 4") << "4.5" << "1" << "0.1" << "";
        QTest::newRow("valid leading number") << "2桁" << "3コマ" << "0.5秒" << "";
    }
    void startRefusesTextsOutsideTheLists()
    {
        QFETCH(QString, digits);
        QFETCH(QString, count);
        QFETCH(QString, interval);
        QFETCH(QString, message);
        AppFixture app;
        Form1* f = Open_Training(app);
        f->Combo1->setCurrentText(digits);
        f->Combo2->setCurrentText(count);
        f->Combo3->setCurrentText(interval);
        f->Command1->click();
        if (message.isEmpty()) {
            QVERIFY(app.desktop.log.isEmpty());
            QVERIFY(f->Timer1->isActive());
            QVERIFY(unlocked(f, false));
        } else {
            QCOMPARE(app.desktop.log, QStringList({Ok("確認", message)}));
            QVERIFY(!f->Timer1->isActive());
            QVERIFY(unlocked(f, true));
            QCOMPARE(f->Playing, FlagFalse);
        }
    }

    // A whole round: what the player sees at each tick, the typed answer, the
    // verdict, and the screen ready again.
    void wholeRound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("verdict");
        QTest::addColumn<QString>("cue");
        // The numbers 3 and -7 (sum -4), then the blank and answer ticks.
        QTest::newRow("right") << "-4" << QStringList({Ok("Kelvora", "正解!!")}) << "hit";
        QTest::newRow("right with blanks") << " -4 " << QStringList({Ok("Kelvora", "正解!!")}) << "hit";
        QTest::newRow("wrong") << "4" << QStringList({Ok("Kelvora", "不正解!"), Ok("Kelvora", "Ans:-4")}) << "miss";
    }
    void wholeRound()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, verdict);
        QFETCH(QString, cue);
        AppFixture app;
        Form1* f = Open_Training(app);
        f->Combo2->setCurrentText("2");
        f->Command1->click();
        Rnd_Feed({0.35, 0.2, 0.75, 0.9, 0.55, 0.1, 0.1, 0.6});

        f->Timer1->Tick_Now();
        QCOMPARE(f->Label1->text(), QStringLiteral("3"));
        QCOMPARE(f->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(f->Label1->accessibleName(), QStringLiteral("3"));
        f->Timer1->Tick_Now();
        QCOMPARE(f->Label1->text(), QStringLiteral("7"));
        QCOMPARE(f->Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // Its colour is the sign; what a screen reader reads carries it.
        QCOMPARE(f->Label1->accessibleName(), QStringLiteral("-7"));
        f->Timer1->Tick_Now();
        QCOMPARE(f->Label1->text(), QString());
        QVERIFY(f->Timer1->isActive());

        // The answer entry opens centred over the training screen.
        std::optional<QPoint> offCentre;
        app.modal.Expect<Form5>([f, typed, &offCentre](Form5* d) {
            offCentre = d->frameGeometry().center() - f->frameGeometry().center();
            QTest::keyClicks(d->Text1, typed);
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Timer1->Tick_Now();
        QVERIFY2(offCentre, "the answer entry never opened");
        QVERIFY2(std::abs(offCentre->x()) <= 1 && std::abs(offCentre->y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre->x()).arg(offCentre->y())));
        QCOMPARE(app.desktop.log, verdict);
        QVERIFY(!f->Timer1->isActive());
        QCOMPARE(app.desktop.sound.mid(1),
                 QStringList({"Form1 Close", "Form1 Open " + app.path("SE/clock.wav"), "Form1 Play",
                              "Form1 Close", "Form1 Open " + app.path("SE/clock.wav"), "Form1 Play",
                              "Form1 Close", "Form1 Open " + app.path("SE/" + cue + ".wav"), "Form1 Play"}));
        QVERIFY(unlocked(f, true));
        QCOMPARE(f->focusWidget(), f->Command1);
        QCOMPARE(f->accessibleDescription(), QString());
        QCOMPARE(f->Playing, FlagFalse);
        QCOMPARE(f->Round.Total, 0);
        QCOMPARE(f->Round.Tick, qint16(0));
        QCOMPARE(Module1::Answer, 0);
        QCOMPARE(f->Combo2->currentText(), QStringLiteral("2"));
        QVERIFY(!Screen_IsLoaded(ScreenId::Form5));
    }

    // Closing the dialog without Enter judges the round with 0: right only
    // when the numbers cancel out (3, 5, -8).
    void closedDialogCountsAsZero_data()
    {
        QTest::addColumn<std::vector<double>>("fed");
        QTest::addColumn<QStringList>("verdict");
        QTest::newRow("cancel out") << std::vector<double>{0.3, 0.1, 0.5, 0.1, 0.8, 0.9}
                                    << QStringList({Ok("Kelvora", "正解!!")});
        QTest::newRow("sum 16") << std::vector<double>{0.3, 0.1, 0.5, 0.1, 0.8, 0.1}
                                << QStringList({Ok("Kelvora", "不正解!"), Ok("Kelvora", "Ans:16")});
    }
    void closedDialogCountsAsZero()
    {
        QFETCH(std::vector<double>, fed);
        QFETCH(QStringList, verdict);
        AppFixture app;
        Form1* f = Open_Training(app);
        f->Combo2->setCurrentText("3");
        f->Command1->click();
        Rnd_Feed(fed);
        for (int i = 0; i < 4; ++i)
            f->Timer1->Tick_Now();
        Rnd_Feed({});
        app.modal.Expect<Form5>([](Form5* d) { d->close(); });
        f->Timer1->Tick_Now();
        QCOMPARE(app.desktop.log, verdict);
        QVERIFY(unlocked(f, true));
    }

    // The answer box: lowercase letters cannot be typed, anything not numeric
    // is refused and cleared, a number closes the dialog.
    void answerKeys()
    {
        AppFixture app;
        Form5* d = Screen_Get<Form5>();
        QCOMPARE(d->windowTitle(), QStringLiteral("Kelvora-答-"));
        QCOMPARE(d->Text1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        d->show();
        QTest::keyClicks(d->Text1, "a1b2z");
        QCOMPARE(d->Text1->text(), QStringLiteral("12"));
        QTest::keyClicks(d->Text1, "ABC");
        QCOMPARE(d->Text1->text(), QStringLiteral("12ABC"));
        // Text an input method commits is filtered the same way.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("x３y"));
        QCoreApplication::sendEvent(d->Text1, &commit);
        QCOMPARE(d->Text1->text(), QStringLiteral("12ABC３"));
        QTest::keyClick(d->Text1, Qt::Key_Return);
        QCOMPARE(d->Text1->text(), QString());
        QTest::keyClick(d->Text1, Qt::Key_Enter);
        QCOMPARE(app.desktop.log, QStringList({Ok("確認", "数値を入力してください"), Ok("確認", "数値を入力してください")}));
        QVERIFY(d->isVisible());
        QCOMPARE(Module1::Answer, 0);
        // Beyond 32 bits is not a number the round could have summed.
        QTest::keyClicks(d->Text1, "99999999999");
        QTest::keyClick(d->Text1, Qt::Key_Return);
        const QStringList refusedThrice(3, Ok("確認", "数値を入力してください"));
        QCOMPARE(app.desktop.log, refusedThrice);
        QCOMPARE(d->Text1->text(), QString());
        QTest::keyClicks(d->Text1, "  -35.4 ");
        QTest::keyClick(d->Text1, Qt::Key_Return);
        QCOMPARE(Module1::Answer, -35);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(app.desktop.log, refusedThrice);
    }

    // During a round only the close box reacts; afterwards a new START runs a
    // fresh round with whatever the choosers show then.
    void nextRoundUsesTheChoosersOfThen()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        f->Command1->click();
        for (int i = 0; i < 2; ++i)
            f->Timer1->Tick_Now();
        answerWith(app, "0");
        f->Timer1->Tick_Now();
        f->Combo1->setCurrentText("5");
        f->Combo3->setCurrentText("0.1");
        f->Command1->click();
        QCOMPARE(f->Round.Digits, qint16(5));
        QCOMPARE(f->Timer1->interval(), 100);
        f->Timer1->Tick_Now();
        QCOMPARE(f->Label1->text().size(), 5);
    }

    // A real round on the precise timer: between the moment a tick draws its
    // number and the tick's deadline the label is not painted on screen, so
    // the number reaches the window system at its deadline, not before.
    void numbersReachTheScreenAtTheirDeadlines()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        f->Combo2->setCurrentText("3");
        f->Combo3->setCurrentText("0.1");
        struct Spy : QObject {
            Form1* f = nullptr;
            bool armed = false;
            QStringList early;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && armed && Clock_Now() < f->Timer1->TickDeadline())
                    early << f->Label1->text();
                return false;
            }
        } spy;
        spy.f = f;
        f->Label1->installEventFilter(&spy);
        int presented = 0;
        QStringList shown;
        // Connected after the screen's own handlers: armed once the tick has
        // drawn, disarmed once its number has been handed over.
        // What the window's buffer holds where the label is.
        const auto inWindow = [f] { return Window_Picture(f, QRect(f->Label1->mapTo(f, QPoint(0, 0)), f->Label1->size())); };
        // Once a tick has drawn its number, the buffer still holds the one
        // before: the window system could show the buffer at any moment.
        QList<QImage> beforeDeadline;
        connect(f->Timer1, &FlashTimer::timeout, f, [&] {
            spy.armed = true;
            beforeDeadline << inWindow();
        });
        // What reached the window system at each deadline, beside the label
        // painted the ordinary way in its window.
        QList<QImage> handed, drawn;
        connect(f->Numbers, &Presenter::Presented, f, [&] {
            spy.armed = false;
            shown << f->Label1->text();
            handed << inWindow();
            drawn << Widget_InWindow(f->Label1);
            if (++presented == 3)
                f->Timer1->stop();
        });
        f->Command1->click();
        QTRY_COMPARE_WITH_TIMEOUT(presented, 3, 3000);
        QCOMPARE(spy.early, QStringList());
        for (const QString& number : shown)
            QVERIFY2(number.size() == 1 && number != "0", qPrintable(number));
        QCOMPARE(beforeDeadline.size(), 3);
        for (int k = 0; k < 3; ++k) {
            QVERIFY(!handed[k].isNull());
            QVERIFY2(handed[k] == drawn[k], qPrintable(QStringLiteral("number %1 (%2) differs on screen").arg(k + 1).arg(shown[k])));
            if (k > 0 && shown[k] != shown[k - 1])
                QVERIFY2(beforeDeadline[k] == handed[k - 1] && beforeDeadline[k] != handed[k],
                         qPrintable(QStringLiteral("number %1 (%2) was in the window before its deadline").arg(k + 1).arg(shown[k])));
        }
        // Frames of different numbers differ, so the comparison sees them.
        QVERIFY(shown[0] == shown[1] || handed[0] != handed[1]);
        QVERIFY(f->Label1->updatesEnabled());
    }

    // In the last stretch before each deadline, while the event loop no
    // longer runs, the label's frame is already in the window's buffer, so
    // that the deadline has only to flush it; at the lead the buffer still
    // holds the number before.
    void theFrameIsInTheBufferBeforeItsDeadline()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        f->Combo1->setCurrentText("5");
        f->Combo2->setCurrentText("4");
        f->Combo3->setCurrentText("0.1");
        const auto inWindow = [f] { return Window_Picture(f, QRect(f->Label1->mapTo(f, QPoint(0, 0)), f->Label1->size())); };
        QList<QImage> atLead, inTheLastStretch, handed;
        connect(f->Timer1, &FlashTimer::timeout, f, [&] { atLead << inWindow(); });
        connect(f->Timer1, &FlashTimer::imminent, f, [&] { inTheLastStretch << inWindow(); });
        connect(f->Numbers, &Presenter::Presented, f, [&] {
            handed << inWindow();
            if (handed.size() == 4)
                f->Timer1->stop();
        });
        Rnd_Seed(5);
        f->Command1->click();
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 4, 3000);
        QCOMPARE(inTheLastStretch.size(), 4);
        for (int k = 0; k < 4; ++k) {
            QVERIFY2(inTheLastStretch[k] == handed[k], qPrintable(QStringLiteral("number %1 was not ready").arg(k + 1)));
            if (k > 0)
                QVERIFY2(atLead[k] == handed[k - 1] && atLead[k] != handed[k],
                         qPrintable(QStringLiteral("number %1 was in the buffer at its lead").arg(k + 1)));
        }
    }

    // After each deadline the toolkit repaints the label in its window all
    // the same: that repaint gives the very pixels of the frame handed over,
    // from the glyph pictures the frame was drawn from.
    void theLabelsRepaintKeepsTheHandedFrame()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        auto* label = qobject_cast<NumberLabel*>(f->Label1);
        QVERIFY(label);
        f->Combo1->setCurrentText("5");
        f->Combo2->setCurrentText("6");
        f->Combo3->setCurrentText("0.1");
        const auto inWindow = [f] { return Window_Picture(f, QRect(f->Label1->mapTo(f, QPoint(0, 0)), f->Label1->size())); };
        int presented = 0, madeByRepaint = 0;
        QStringList differing;
        connect(f->Numbers, &Presenter::Presented, f, [&] {
            const QImage handed = inWindow();
            const int kept = label->Glyphs_Kept();
            f->Label1->repaint();
            madeByRepaint += label->Glyphs_Kept() - kept;
            if (inWindow() != handed)
                differing << f->Label1->text();
            if (++presented == 6)
                f->Timer1->stop();
        });
        Rnd_Seed(11);
        f->Command1->click();
        QTRY_COMPARE_WITH_TIMEOUT(presented, 6, 3000);
        QCOMPARE(differing, QStringList());
        QCOMPARE(madeByRepaint, 0);
    }

    // Sound off: a round sends nothing to the device; leaving still closes it.
    void soundOffSendsNothing()
    {
        AppFixture app;
        Form1* f = Open_Training(app);
        Module1::Settings.SoundOff = FlagTrue;
        f->Command1->click();
        for (int i = 0; i < 2; ++i)
            f->Timer1->Tick_Now();
        answerWith(app, "0");
        f->Timer1->Tick_Now();
        QCOMPARE(app.desktop.sound, QStringList({"Form1 Prepare"}));
        f->Command2->click();
        QCOMPARE(app.desktop.sound, QStringList({"Form1 Prepare", "Form1 Close"}));
    }
};

KELVORA_TEST_MAIN(TrainingTest)
#include "test_training.moc"

// The real sound device's stream over its life, on a sound server of the
// test's own whose sink is recorded: opened in the background as the
// playing screen loads and ready before START, paused when idle (counted
// from the last cue, never in the middle of a round), resumed by the next
// round or by a late answer's cue, closed when the server goes away and
// opened again once it returns; without a sound output, a round as usual.
// START never waits for the output. A cue file replaced on disk plays anew
// after the cue in between, and a number's tick is heard at the number's
// deadline.
#include "core/module1.h"
#include "core/sounddevice.h"
#include "display/flashtimer.h"
#include "display/form7.h"
#include "display/sound.h"
#include "game/form1.h"
#include "game/form5.h"
#include "support/fixture.h"
#include "support/soundserver.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <cmath>

namespace {

const QString BuiltCues = QStringLiteral(KELVORA_APP_DIR "/SE/");

// The event loop, run for `ms`.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

SoundStreamReport stream()
{
    SoundStreamReport r;
    Sound_LastStream(&r);
    return r;
}

// Waits for the stream's report to say `wanted`, at most `ms`.
bool waitFor(const std::function<bool(const SoundStreamReport&)>& wanted, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!wanted(stream())) {
        if (t.elapsed() > ms)
            return false;
        runFor(10);
    }
    return true;
}

Form1* openWithCues(AppFixture& app)
{
    app.desktop.realSound = true;
    QDir().mkpath(app.path("SE"));
    for (const QString& name : SE_Names())
        QFile::copy(BuiltCues + name + ".wav", app.path("SE/" + name + ".wav"));
    return Open_Training(app);
}

// A real round on the flash timer: `count` one-digit numbers `periodMs`
// apart, answered right. Returns each number's onset (when it was handed to
// the window system) and the stream's report at the first and the last
// number's lead.
struct Played {
    std::vector<qint64> onsets;
    SoundStreamReport atFirstTick, atLastTick;
};
Played playRound(AppFixture& app, Form1* f, int count, int periodMs)
{
    Played p;
    const auto lead = QObject::connect(f->Timer1, &FlashTimer::timeout, f, [&] {
        if (f->Round.Tick == 1)
            p.atFirstTick = stream();
        if (f->Round.Tick == count)
            p.atLastTick = stream();
    });
    const auto shown = QObject::connect(f->Numbers, &Presenter::Presented, f, [&] {
        if (int(p.onsets.size()) < count)
            p.onsets.push_back(FlashTimer::Now());
    });
    app.modal.Expect<Form5>([f](Form5* d) {
        QTest::keyClicks(d->Text1, QString::number(f->Round.Total));
        QTest::keyClick(d->Text1, Qt::Key_Return);
    });
    f->Combo2->setCurrentText(QString::number(count));
    f->Combo3->setCurrentText(QString::number(periodMs / 1000.0, 'f', 1));
    f->Command1->click();
    QElapsedTimer t;
    t.start();
    while (f->Playing == FlagTrue && t.elapsed() < (count + 3) * periodMs + 5000)
        runFor(20);
    QObject::disconnect(lead);
    QObject::disconnect(shown);
    return p;
}

} // namespace

class StreamTest : public QObject {
    Q_OBJECT

    SoundServer server;
    bool serving = false;
    // Recorded the whole time: a null sink nobody listens to renders in
    // blocks of seconds and holds a fresh stream back that long, where a
    // sound card plays at once.
    std::unique_ptr<MonitorRecording> listening;

    static bool childWithoutServer()
    {
        return qEnvironmentVariable("PULSE_SERVER").startsWith(QStringLiteral("unix:/nonexistent/"));
    }
    // The child of startNeverWaits, which starts a server of its own.
    static bool childWithFreshServer() { return qEnvironmentVariableIsSet("KELVORA_TEST_FRESH_SERVER"); }
    static bool inChild() { return childWithoutServer() || childWithFreshServer(); }

private slots:
    void initTestCase()
    {
        Sound_UseLibrary(QStringLiteral(KELVORA_APP_DIR "/kelvora-audio"));
        if (inChild())
            return;
        serving = server.Start();
        QVERIFY2(serving, "no sound server of the test's own: pulseaudio and parec are needed");
        listening = std::make_unique<MonitorRecording>();
        QVERIFY(listening->Start());
    }

    // The stream's life through rounds, idling, and a server that goes away.
    void streamLife()
    {
        if (inChild())
            QSKIP("not in the child");
        AppFixture app;
        Form1* f = openWithCues(app);

        // Opened with the screen, in the background: ready before START.
        QTRY_VERIFY_WITH_TIMEOUT(Sound_Loaded(), 3000);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.open && r.ready; }, 3000));

        // First round: the stream plays as its first tick is decided.
        Played first = playRound(app, f, 3, 100);
        QCOMPARE(first.onsets.size(), std::size_t(3));
        QVERIFY(first.atFirstTick.open && first.atFirstTick.ready && !first.atFirstTick.paused);
        QCOMPARE(stream().opened, 1);

        // Idle: the stream pauses by itself, and stays open.
        Sound_SetIdle(300);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.paused; }, 3000));
        QVERIFY(stream().open);
        const int pauses = stream().pauses;

        // The next round's START resumes it before its first tick; no new
        // stream is opened.
        Played next = playRound(app, f, 3, 100);
        QVERIFY(next.atFirstTick.open && next.atFirstTick.ready && !next.atFirstTick.paused);
        QCOMPARE(stream().opened, 1);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.paused; }, 3000));

        // With the idle time shorter than the round, the cues keep the
        // stream playing: it does not pause between the round's numbers.
        Played longer = playRound(app, f, 6, 200);
        QCOMPARE(longer.onsets.size(), std::size_t(6));
        QVERIFY(!longer.atLastTick.paused);
        QCOMPARE(longer.atLastTick.pauses, longer.atFirstTick.pauses);
        QVERIFY(longer.atFirstTick.pauses > pauses);
        Sound_SetIdle(5000);

        // The server goes away in the middle of a round: the round goes on,
        // its numbers on their deadlines, and the stream closes.
        bool killed = false;
        std::vector<double> late;
        const auto tick = QObject::connect(f->Numbers, &Presenter::Presented, f, [&] {
            if (f->Round.Tick == 2 && !killed) {
                server.Kill();
                killed = true;
            }
        });
        const auto lateness = QObject::connect(f->Timer1, &FlashTimer::deadline, f, [&] {
            late.push_back(double(FlashTimer::Now() - f->Timer1->TickDeadline()) / 1e6);
        });
        Played gone = playRound(app, f, 5, 200);
        QObject::disconnect(tick);
        QObject::disconnect(lateness);
        QVERIFY(killed);
        QCOMPARE(gone.onsets.size(), std::size_t(5));
        for (double l : late)
            QVERIFY2(l < 20, qPrintable(QStringLiteral("a number %1 ms late").arg(l)));
        QVERIFY(waitFor([](const SoundStreamReport& r) { return !r.open; }, 3000));
        QCOMPARE(app.desktop.log, QStringList(4, Ok("Kelvora", "正解!!")));

        // Back with the next round once the server is back.
        QVERIFY(server.Start());
        listening = std::make_unique<MonitorRecording>();
        QVERIFY(listening->Start());
        runFor(3000);  // the sound system's client reconnects on its own time
        const qint64 started = FlashTimer::Now();
        Played back = playRound(app, f, 3, 100);
        QVERIFY(back.atFirstTick.open);
        QCOMPARE(stream().opened, 2);
        // The cues asked for while no stream could be had are long past when
        // one opens again: nothing sounds before the round's first number.
        runFor(300);
        QCOMPARE(back.onsets.size(), std::size_t(3));
        for (const MonitorRecording::Sound& s : listening->Sounds(started, back.onsets[0]))
            QVERIFY2(listening->TimeOf(s.first) < started || listening->TimeOf(s.first) > back.onsets[0] - 30'000'000,
                     qPrintable(QStringLiteral("a sound %1 ms before the first number")
                                    .arg(double(back.onsets[0] - listening->TimeOf(s.first)) / 1e6)));
    }

    // The answer's cue is heard however long the player took to type it: at
    // once, and after the stream has paused.
    void lateAnswerHeard_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("right");
        QTest::newRow("at once, right") << 0 << true;
        QTest::newRow("after a pause, right") << 2000 << true;
        QTest::newRow("after a pause, wrong") << 2000 << false;
    }
    void lateAnswerHeard()
    {
        QFETCH(int, waitMs);
        QFETCH(bool, right);
        if (inChild())
            QSKIP("not in the child");
        AppFixture app;
        Form1* f = openWithCues(app);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.open && r.ready; }, 3000));
        // Longer than the round leaves between its tick and the answer box,
        // shorter than the late player's wait.
        Sound_SetIdle(800);
        qint64 entered = -1;
        bool pausedBefore = false;
        app.modal.Expect<Form5>([&](Form5* d) {
            runFor(waitMs);
            pausedBefore = stream().paused;
            QTest::keyClicks(d->Text1, QString::number(f->Round.Total + (right ? 0 : 1)));
            entered = FlashTimer::Now();
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Combo3->setCurrentText(QStringLiteral("0.2"));
        f->Command1->click();
        QElapsedTimer t;
        t.start();
        while (f->Playing == FlagTrue && t.elapsed() < waitMs + 5000)
            runFor(20);
        runFor(900);
        Sound_SetIdle(5000);
        QVERIFY(entered > 0);
        const QString cue = right ? QStringLiteral("hit") : QStringLiteral("miss");
        double length = -1, after = -1;
        for (const MonitorRecording::Sound& s : listening->Sounds(entered, entered + 800'000'000))
            if (listening->TimeOf(s.first) >= entered && length < 0) {
                after = double(listening->TimeOf(s.first) - entered) / 1e6;
                length = double(s.last - s.first) * 1000.0 / MonitorRecording::Rate;
            }
        QVERIFY2(length > 200, qPrintable(QStringLiteral("%1 not heard after Enter").arg(cue)));
        QVERIFY2(after < 150, qPrintable(QStringLiteral("%1 heard %2 ms after Enter").arg(cue).arg(after)));
        // The late player's cue came from a paused stream.
        QCOMPARE(pausedBefore, waitMs > 0);
    }

    // START returns at once and the first number comes one interval later,
    // also in a fresh process whose new stream the server holds back (a
    // null sink nobody records) while the player presses START at once.
    void startNeverWaits()
    {
        if (inChild())
            QSKIP("the child itself");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_TEST_FRESH_SERVER"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("startNeverWaitsChild")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
    }
    void startNeverWaitsChild()
    {
        if (!childWithFreshServer())
            QSKIP("the child of startNeverWaits");
        SoundServer own;  // nobody records its sink
        QVERIFY(own.Start());
        AppFixture app;
        app.desktop.realSound = true;
        QDir().mkpath(app.path("SE"));
        for (const QString& name : SE_Names())
            QFile::copy(BuiltCues + name + ".wav", app.path("SE/" + name + ".wav"));
        QElapsedTimer opening;
        opening.start();
        Form1* f = Open_Training(app);
        const double openMs = double(opening.nsecsElapsed()) / 1e6;
        qint64 firstOnset = -1;
        QObject::connect(f->Numbers, &Presenter::Presented, f, [&] {
            if (firstOnset < 0)
                firstOnset = FlashTimer::Now();
        });
        app.modal.Expect<Form5>([](Form5* d) { d->close(); });
        QElapsedTimer press;
        press.start();
        const qint64 pressed = FlashTimer::Now();
        f->Command1->click();
        const double startMs = double(press.nsecsElapsed()) / 1e6;
        QElapsedTimer t;
        t.start();
        while (f->Playing == FlagTrue && t.elapsed() < 8000)
            runFor(20);
        qDebug("opening %.1f ms, START %.1f ms", openMs, startMs);
        QVERIFY2(startMs < 50, qPrintable(QStringLiteral("START took %1 ms").arg(startMs)));
        QVERIFY(firstOnset > 0);
        const double first = double(firstOnset - pressed) / 1e6;
        QVERIFY2(first > 995 && first < 1030, qPrintable(QStringLiteral("the first number %1 ms after START").arg(first)));
    }

    // Without a sound output a round goes as usual, START waits for nothing.
    void noOutputDevice()
    {
        if (inChild())
            QSKIP("the child itself");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/kelvora-no-server"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("noOutputDeviceChild")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
    }
    // Run in a process of its own, whose sound system never had a server.
    void noOutputDeviceChild()
    {
        if (!childWithoutServer() || childWithFreshServer())
            QSKIP("the child of noOutputDevice");
        AppFixture app;
        Form1* f = openWithCues(app);
        QElapsedTimer t;
        t.start();
        Played p = playRound(app, f, 3, 100);
        QCOMPARE(p.onsets.size(), std::size_t(3));
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!stream().open);
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!")}));
    }

    // A cue file replaced on disk plays anew at its next cue, once the cue
    // in between has sounded: the stream is not opened again for it.
    void replacedCueFile()
    {
        if (inChild())
            QSKIP("not in the child");
        AppFixture app;
        Form1* f = openWithCues(app);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.open && r.ready; }, 3000));
        auto lengthAt = [&](qint64 asked) {
            for (const MonitorRecording::Sound& s : listening->Sounds(asked - 50'000'000, asked + 200'000'000))
                if (std::llabs(listening->TimeOf(s.first) - asked) < 100'000'000)
                    return double(s.last - s.first) * 1000.0 / MonitorRecording::Rate;
            return -1.0;
        };
        const int opened = stream().opened;
        const qint64 first = FlashTimer::Now();
        f->SE_Play(QStringLiteral("clock"));
        runFor(300);
        QFile::remove(app.path("SE/clock.wav"));
        QVERIFY(QFile::copy(BuiltCues + "miss.wav", app.path("SE/clock.wav")));
        // The cue in between, after which the files are looked at again.
        f->SE_Play(QStringLiteral("hit"));
        runFor(900);
        const qint64 second = FlashTimer::Now();
        f->SE_Play(QStringLiteral("clock"));
        runFor(900);
        QCOMPARE(stream().opened, opened);
        const double tick = lengthAt(first), replaced = lengthAt(second);
        QVERIFY2(tick > 20 && tick < 60, qPrintable(QString::number(tick)));
        QVERIFY2(replaced > 400, qPrintable(QString::number(replaced)));
    }

    // A number's tick is heard at its deadline, on the label and on the
    // full-screen display, whose numbers are drawn well ahead of theirs.
    void tickAtTheDeadline_data()
    {
        QTest::addColumn<bool>("display");
        QTest::newRow("label") << false;
        QTest::newRow("full-screen display") << true;
    }
    void tickAtTheDeadline()
    {
        QFETCH(bool, display);
        if (inChild())
            QSKIP("not in the child");
        AppFixture app;
        Form1* f = openWithCues(app);
        Module1::Settings.MaxDisplay = display ? FlagTrue : FlagFalse;
        Module1::Settings.MaxFontSize = 100;
        MonitorRecording rec;
        QVERIFY(rec.Start());
        Played p = playRound(app, f, 5, 300);
        runFor(500);
        QCOMPARE(p.onsets.size(), std::size_t(5));
        std::vector<double> offsets;
        for (qint64 onset : p.onsets)
            for (const MonitorRecording::Sound& s : rec.Sounds(onset - 150'000'000, onset + 150'000'000))
                if (std::llabs(rec.TimeOf(s.first) - onset) < 150'000'000)
                    offsets.push_back(double(rec.TimeOf(s.first) - onset) / 1e6);
        QCOMPARE(offsets.size(), std::size_t(5));
        std::sort(offsets.begin(), offsets.end());
        // The benchmark holds the figures; a tick drawn with its number and
        // heard at once would come a lead (10 or 40 ms) early.
        QVERIFY2(std::fabs(offsets[2]) < 6, qPrintable(QStringLiteral("median %1 ms").arg(offsets[2])));
    }
};

KELVORA_TEST_MAIN(StreamTest)
#include "test_stream.moc"

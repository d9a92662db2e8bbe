// The program's real sound output over its life, on a sound server of the
// test's own whose sink is recorded: opened in the background as the
// program starts and paused as soon as it plays, resumed by a round's START,
// paused when idle (counted from the last cue, never in the middle of a
// round), resumed by the next round or by a late answer's cue, closed when
// the server goes away and opened again once it returns, by a round or by a
// cue; without a sound output, a round as usual. START never waits for the
// output. A number's tick is heard at the number's deadline or not at all:
// a server that holds the stream back drops the ticks it holds, and none is
// heard late. A cue file replaced on disk plays anew after the cue in
// between.
#include "core/clock.h"
#include "core/cuetiming.h"
#include "core/module1.h"
#include "core/sound.h"
#include "core/sounddevice.h"
#include "display/flashtimer.h"
#include "display/form7.h"
#include "display/presenter.h"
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
#include <limits>

namespace {

const QString BuiltCues = QStringLiteral(KELVORA_APP_DIR "/SE/");

SoundStreamReport stream()
{
    SoundStreamReport r;
    Sound_Output(&r);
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
        Run_For(10);
    }
    return true;
}

// The real sound device, and the cues of this build beside the program.
void withCues(AppFixture& app)
{
    app.desktop.realSound = true;
    QDir().mkpath(app.path("SE"));
    for (const QString& name : SE_Names())
        QFile::copy(BuiltCues + name + ".wav", app.path("SE/" + name + ".wav"));
}

Form1* openWithCues(AppFixture& app)
{
    withCues(app);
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
            p.onsets.push_back(Clock_Now());
    });
    app.modal.Expect<Form5>([f](Form5* d) {
        QTest::keyClicks(d->Text1, QString::number(f->Round.Total));
        QTest::keyClick(d->Text1, Qt::Key_Return);
    });
    Play_TrainingRound(f, count, periodMs);
    QObject::disconnect(lead);
    QObject::disconnect(shown);
    return p;
}

// A round the server held back until `releasedAt`: each tick heard is heard
// with its number, within the slack a tick is allowed, and the numbers well
// after the release are all heard. Returns the ticks heard.
int checkHeldRound(const MonitorRecording& rec, const Played& p, qint64 releasedAt, const SoundStreamReport& before,
                   const SoundStreamReport& after)
{
    int heard = 0;
    for (const MonitorRecording::Sound& s : rec.Sounds(p.onsets.front() - 50'000'000, p.onsets.back() + 100'000'000)) {
        const qint64 at = rec.TimeOf(s.first);
        // The round's ticks, not the answer's cue.
        if (at < p.onsets.front() - 50'000'000 || at > p.onsets.back() + 50'000'000)
            continue;
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (qint64 onset : p.onsets)
            if (std::llabs(at - onset) < std::llabs(nearest))
                nearest = at - onset;
        if (std::llabs(nearest) > Cue_TickSlackNs + 3'000'000) {
            QTest::qFail(qPrintable(QStringLiteral("a tick heard %1 ms off its number").arg(double(nearest) / 1e6)),
                         __FILE__, __LINE__);
            return -1;
        }
        ++heard;
    }
    int afterRelease = 0;
    for (qint64 onset : p.onsets)
        afterRelease += onset > releasedAt + 150'000'000;
    if (heard < afterRelease) {
        QTest::qFail(qPrintable(QStringLiteral("%1 ticks heard, %2 numbers came after the server played again")
                                    .arg(heard)
                                    .arg(afterRelease)),
                     __FILE__, __LINE__);
        return -1;
    }
    // Those it held were dropped, and none was written to come late.
    if (after.dropped <= before.dropped) {
        QTest::qFail("no tick dropped while the server held the stream back", __FILE__, __LINE__);
        return -1;
    }
    if (after.worstTickNs > Cue_TickSlackNs) {
        QTest::qFail(qPrintable(QStringLiteral("a tick placed %1 ms after its number").arg(double(after.worstTickNs) / 1e6)),
                     __FILE__, __LINE__);
        return -1;
    }
    return heard;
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
    // The child of freshFirstRound, which starts a server of its own:
    // "held" or "free".
    static QString freshChild() { return qEnvironmentVariable("KELVORA_TEST_FRESH"); }
    static bool inChild() { return childWithoutServer() || !freshChild().isEmpty(); }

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
        withCues(app);
        app.writeDefaults();

        // Got ready as the program starts, in the background, and paused as
        // soon as it plays in real time: nothing needs it yet, and an idle
        // selection screen is not woken by it.
        Show_Selection();
        QTRY_VERIFY_WITH_TIMEOUT(Sound_Loaded(), 3000);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.open && r.paused; }, 3000));
        QVERIFY(stream().readyAt > 0);
        QCOMPARE(stream().opened, 1);
        QCOMPARE(stream().pauses, 1);

        // The playing screen's load only makes sure of it.
        Form1* f = Open_Training(app);
        Run_For(200);
        QVERIFY(stream().paused);
        QCOMPARE(stream().opened, 1);

        // First round: START resumes the stream, which plays as the first
        // tick is decided.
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
            late.push_back(double(Clock_Now() - f->Timer1->TickDeadline()) / 1e6);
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
        Run_For(3000);  // the sound system's client reconnects on its own time

        // A cue asked for at once while the stream is closed: a stream is
        // opened for it, and it is heard.
        const qint64 asked = Clock_Now();
        f->SE_Play(QStringLiteral("hit"));
        Run_For(1200);
        double afterAsked = -1;
        for (const MonitorRecording::Sound& s : listening->Sounds(asked, asked + 1'200'000'000))
            if (listening->TimeOf(s.first) >= asked && double(s.last - s.first) * 1000.0 / MonitorRecording::Rate > 200) {
                afterAsked = double(listening->TimeOf(s.first) - asked) / 1e6;
                break;
            }
        QVERIFY2(afterAsked >= 0 && afterAsked < 1000, qPrintable(QStringLiteral("hit heard %1 ms after it was asked for").arg(afterAsked)));
        QCOMPARE(stream().opened, 2);

        const qint64 started = Clock_Now();
        Played back = playRound(app, f, 3, 100);
        QVERIFY(back.atFirstTick.open);
        QCOMPARE(stream().opened, 2);
        QCOMPARE(back.atFirstTick.dropped, 0);
        // The cues asked for while no stream could be had are long past when
        // one opens again: nothing sounds before the round's first number.
        Run_For(300);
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
            Run_For(waitMs);
            pausedBefore = stream().paused;
            QTest::keyClicks(d->Text1, QString::number(f->Round.Total + (right ? 0 : 1)));
            entered = Clock_Now();
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        f->Combo3->setCurrentText(QStringLiteral("0.2"));
        f->Command1->click();
        QElapsedTimer t;
        t.start();
        while (f->Playing == FlagTrue && t.elapsed() < waitMs + 5000)
            Run_For(20);
        Run_For(900);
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

    // A fresh program whose START is pressed as soon as its training screen
    // is there: START returns at once, the first number comes one interval
    // later, and its ticks are heard with their numbers, on a server that
    // plays the stream at once and on one that holds it back (a sink that
    // wakes first) until the round is under way, which drops the ticks it
    // holds rather than play them late.
    void freshFirstRound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("playing at once") << "free";
        QTest::newRow("held back") << "held";
    }
    void freshFirstRound()
    {
        QFETCH(QString, kind);
        if (inChild())
            QSKIP("the child itself");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_TEST_FRESH"), kind);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("freshFirstRoundChild")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
    }
    void freshFirstRoundChild()
    {
        if (freshChild().isEmpty())
            QSKIP("the child of freshFirstRound");
        const bool held = freshChild() == QLatin1String("held");
        SoundServer own;
        QVERIFY(own.Start());
        MonitorRecording rec;
        QVERIFY(rec.Start());
        if (held)
            own.Hold(true);
        AppFixture app;
        withCues(app);
        app.writeDefaults();
        QElapsedTimer opening;
        opening.start();
        Form1* f = Open_Training(app);
        const double openMs = double(opening.nsecsElapsed()) / 1e6;
        qint64 releasedAt = -1;
        if (held)
            QTimer::singleShot(450, Qt::PreciseTimer, [&] {
                own.Hold(false);
                releasedAt = Clock_Now();
            });
        const qint64 pressed = Clock_Now();
        QElapsedTimer press;
        double startMs = -1;
        const auto pressedNow = QObject::connect(f->Timer1, &FlashTimer::timeout, f, [&] {
            if (startMs < 0)
                startMs = double(press.nsecsElapsed()) / 1e6;
        });
        press.start();
        const SoundStreamReport before = stream();
        Played p = playRound(app, f, 10, 100);
        QObject::disconnect(pressedNow);
        Run_For(400);
        const SoundStreamReport after = stream();
        qDebug("opening %.1f ms; %d ticks placed, %d dropped", openMs, after.ticks, after.dropped);
        QCOMPARE(p.onsets.size(), std::size_t(10));
        const double first = double(p.onsets.front() - pressed) / 1e6;
        QVERIFY2(first > 95 && first < 130, qPrintable(QStringLiteral("the first number %1 ms after START").arg(first)));
        if (held) {
            QVERIFY(releasedAt > 0);
            QVERIFY(checkHeldRound(rec, p, releasedAt, before, after) >= 0);
            return;
        }
        // Nothing held it back: every tick heard with its number.
        std::vector<double> offsets;
        for (qint64 onset : p.onsets)
            for (const MonitorRecording::Sound& s : rec.Sounds(onset - 50'000'000, onset + 50'000'000))
                if (std::llabs(rec.TimeOf(s.first) - onset) < 50'000'000)
                    offsets.push_back(double(rec.TimeOf(s.first) - onset) / 1e6);
        QCOMPARE(offsets.size(), std::size_t(10));
        for (double o : offsets)
            QVERIFY2(std::fabs(o) < 5, qPrintable(QStringLiteral("a tick %1 ms off its number").arg(o)));
        QCOMPARE(after.dropped, 0);
    }

    // A stream paused since the last round, held back by the server as the
    // next round's START resumes it (a sink the server suspended meanwhile,
    // which wakes first): the ticks it holds are dropped, none comes late,
    // and those after it plays again are heard with their numbers.
    void heldAfterPause()
    {
        if (inChild())
            QSKIP("not in the child");
        AppFixture app;
        Form1* f = openWithCues(app);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.open && r.readyAt > 0; }, 3000));
        Sound_SetIdle(300);
        playRound(app, f, 2, 100);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return r.paused; }, 3000));
        Sound_SetIdle(5000);
        server.Hold(true);
        qint64 releasedAt = -1;
        QTimer::singleShot(450, Qt::PreciseTimer, [&] {
            server.Hold(false);
            releasedAt = Clock_Now();
        });
        const SoundStreamReport before = stream();
        Played p = playRound(app, f, 10, 100);
        Run_For(400);
        QCOMPARE(p.onsets.size(), std::size_t(10));
        QVERIFY(releasedAt > 0);
        QVERIFY(checkHeldRound(*listening, p, releasedAt, before, stream()) >= 0);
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
        if (!childWithoutServer() || !freshChild().isEmpty())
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
        const qint64 first = Clock_Now();
        f->SE_Play(QStringLiteral("clock"));
        Run_For(300);
        QFile::remove(app.path("SE/clock.wav"));
        QVERIFY(QFile::copy(BuiltCues + "miss.wav", app.path("SE/clock.wav")));
        // The cue in between, after which the files are looked at again.
        f->SE_Play(QStringLiteral("hit"));
        Run_For(900);
        const qint64 second = Clock_Now();
        f->SE_Play(QStringLiteral("clock"));
        Run_For(900);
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
        Run_For(500);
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

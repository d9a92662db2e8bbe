// The real sound device's stream over its life, on a sound server of the
// test's own whose sink is recorded: opened by the first round, closed when
// idle, opened again before the next round's first tick, closed when the
// server goes away and back with the next round once it returns; without a
// sound output, a round as usual. A cue file replaced on disk plays anew,
// and a number's tick is heard at the number's deadline.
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
// the window system) and the stream's report at the first tick's lead.
struct Played {
    std::vector<qint64> onsets;
    SoundStreamReport atFirstTick;
};
Played playRound(AppFixture& app, Form1* f, int count, int periodMs)
{
    Played p;
    bool first = true;
    const auto lead = QObject::connect(f->Timer1, &FlashTimer::timeout, f, [&] {
        if (first)
            p.atFirstTick = stream();
        first = false;
    });
    const auto shown = QObject::connect(f->Handover, &Presenter::Presented, f, [&] {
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

private slots:
    void initTestCase()
    {
        Sound_UseLibrary(QStringLiteral(KELVORA_APP_DIR "/kelvora-audio"));
        if (childWithoutServer())
            return;
        serving = server.Start();
        QVERIFY2(serving, "no sound server of the test's own: pulseaudio and parec are needed");
        listening = std::make_unique<MonitorRecording>();
        QVERIFY(listening->Start());
    }

    // The stream's life through rounds, idling, and a server that goes away.
    void streamLife()
    {
        if (childWithoutServer())
            QSKIP("not in the child");
        AppFixture app;
        Form1* f = openWithCues(app);

        // First round: opened by START, and ready before its first tick.
        Played first = playRound(app, f, 3, 100);
        QCOMPARE(first.onsets.size(), std::size_t(3));
        QVERIFY(first.atFirstTick.open && first.atFirstTick.ready);
        const int opened = stream().opened;
        QCOMPARE(opened, 1);

        // Idle: the stream closes by itself.
        Sound_SetIdle(300);
        QVERIFY(waitFor([](const SoundStreamReport& r) { return !r.open; }, 3000));

        // The next round opens it again, before its first tick.
        Played next = playRound(app, f, 3, 100);
        QVERIFY(next.atFirstTick.open && next.atFirstTick.ready);
        QCOMPARE(stream().opened, opened + 1);
        Sound_SetIdle(5000);

        // The server goes away in the middle of a round: the round goes on,
        // its numbers on their deadlines, and the stream closes.
        bool killed = false;
        std::vector<double> late;
        const auto tick = QObject::connect(f->Handover, &Presenter::Presented, f, [&] {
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
        QCOMPARE(app.desktop.log, QStringList(3, Ok("Kelvora", "正解!!")));

        // Back with the next round once the server is back.
        QVERIFY(server.Start());
        listening = std::make_unique<MonitorRecording>();
        QVERIFY(listening->Start());
        runFor(3000);  // the sound system's client reconnects on its own time
        const qint64 started = FlashTimer::Now();
        Played back = playRound(app, f, 3, 100);
        QVERIFY(back.atFirstTick.open && back.atFirstTick.ready);
        // The ticks asked for while no stream was open are not heard when
        // one opens again: nothing sounds before the round's first number.
        runFor(300);
        QCOMPARE(back.onsets.size(), std::size_t(3));
        for (const MonitorRecording::Sound& s : listening->Sounds(started, back.onsets[0]))
            QVERIFY2(listening->TimeOf(s.first) < started || listening->TimeOf(s.first) > back.onsets[0] - 30'000'000,
                     qPrintable(QStringLiteral("a sound %1 ms before the first number")
                                    .arg(double(back.onsets[0] - listening->TimeOf(s.first)) / 1e6)));
    }

    // Without a sound output a round goes as usual, START waits for nothing.
    void noOutputDevice()
    {
        if (childWithoutServer())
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
        if (!childWithoutServer())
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

    // A cue file replaced on disk plays anew at its next cue: the tick of
    // the next round sounds as long as the new file.
    void replacedCueFile()
    {
        if (childWithoutServer())
            QSKIP("not in the child");
        AppFixture app;
        Form1* f = openWithCues(app);
        MonitorRecording rec;
        QVERIFY(rec.Start());
        Played before = playRound(app, f, 1, 500);
        QFile::remove(app.path("SE/clock.wav"));
        QVERIFY(QFile::copy(BuiltCues + "miss.wav", app.path("SE/clock.wav")));
        runFor(600);
        Played after = playRound(app, f, 1, 500);
        runFor(800);
        auto lengthAt = [&](qint64 onset) {
            for (const MonitorRecording::Sound& s : rec.Sounds(onset - 50'000'000, onset + 100'000'000))
                if (std::llabs(rec.TimeOf(s.first) - onset) < 50'000'000)
                    return double(s.last - s.first) * 1000.0 / MonitorRecording::Rate;
            return -1.0;
        };
        QVERIFY(!before.onsets.empty() && !after.onsets.empty());
        const double tick = lengthAt(before.onsets[0]), replaced = lengthAt(after.onsets[0]);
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
        if (childWithoutServer())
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

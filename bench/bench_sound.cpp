// How soon a cue starts once a number is flashed, on the real sound device:
//   - how long SE_Play itself takes (it must not delay the number's tick);
//   - from SE_Play("clock") to the device handing the cue's first samples
//     to its audio stream;
//   - where a PulseAudio null sink can be had, from SE_Play to the first
//     loud sample read back from the sink's monitor (an upper bound: the
//     monitor's own buffering is in it).
// Prints each figure against its budget and exits 1 when one is missed.
#include "measure.h"
#include "kit.h"
#include "app/program.h"
#include "core/desktop.h"
#include "core/module1.h"
#include "display/sound.h"
#include "game/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

bool allWithin = true;

void report(const char* what, double value, const char* unit, double budget)
{
    const bool ok = value >= 0 && value <= budget;
    allWithin = allWithin && ok;
    std::printf("%-52s %9.3f %-3s (budget %g %s) %s\n", what, value, unit, budget, unit, ok ? "ok" : "OVER");
}

void note(const char* what, double value, const char* unit)
{
    std::printf("%-52s %9.3f %s\n", what, value, unit);
}

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The monitor of a null sink, if a PulseAudio server has one (or will load one).
QString nullSinkMonitor()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        return {};
    QProcess info;
    info.start(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
    if (!info.waitForFinished(2000) || info.exitCode() != 0)
        return {};
    const QString sink = QString::fromUtf8(info.readAllStandardOutput()).trimmed();
    QProcess list;
    list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    list.waitForFinished(2000);
    const QString sinks = QString::fromUtf8(list.readAllStandardOutput());
    for (const QString& line : sinks.split(u'\n'))
        if (line.contains(sink) && line.contains(QStringLiteral("null")))
            return sink + QStringLiteral(".monitor");
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Bench_Prepare(dir);
    QDir().mkpath(dir.filePath(QStringLiteral("SE")));
    for (const QString& name : SE_Names())
        QFile::copy(QStringLiteral(KELVORA_APP_DIR "/SE/") + name + QStringLiteral(".wav"), SE_Path(name));
    QuietDesktop desktop(Desktop::Reply::Yes);
    Desktop_Install(&desktop);

    Form1* training = Screen_Get<Form1>();
    // As START does: the device gets ready before the first number.
    training->MMControl1->Warm();
    waitMs(300);

    // The call itself, as each number tick makes it.
    std::vector<double> calls;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        training->SE_Play(QStringLiteral("clock"));
        calls.push_back(double(t.nsecsElapsed()) / 1e6);
        waitMs(5);
    }
    report("SE_Play(\"clock\") call, median", Bench_Quantile(calls, 0.5), "ms", 0.2);
    report("SE_Play(\"clock\") call, p99", Bench_Quantile(calls, 0.99), "ms", 1.0);

    // Until the device hands the cue's first samples to its stream.
    QLibrary audio(QStringLiteral(KELVORA_APP_DIR "/kelvora-audio"));
    using Written = qint64 (*)();
    const auto lastWritten = reinterpret_cast<Written>(audio.resolve("Kelvora_LastCueWritten"));
    std::vector<double> starts;
    for (int i = 0; lastWritten && i < 100; ++i) {
        waitMs(30);
        const qint64 before = lastWritten();
        const auto asked = std::chrono::steady_clock::now();
        training->SE_Play(QStringLiteral("clock"));
        QElapsedTimer t;
        t.start();
        while (lastWritten() == before && t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (lastWritten() != before)
            starts.push_back(double(lastWritten() - std::chrono::duration_cast<std::chrono::nanoseconds>(asked.time_since_epoch()).count()) / 1e6);
    }
    if (starts.empty()) {
        std::printf("%-52s never (no sound output on this machine)\n", "SE_Play to the cue's first samples in the stream");
    } else {
        report("SE_Play to the cue's first samples in the stream, median", Bench_Quantile(starts, 0.5), "ms", 1);
        report("SE_Play to the cue's first samples in the stream, p99", Bench_Quantile(starts, 0.99), "ms", 5);
    }

    // Until the first loud sample comes back from a null sink's monitor.
    const QString monitor = nullSinkMonitor();
    if (monitor.isEmpty()) {
        std::printf("%-52s skipped (no PulseAudio null sink as default sink)\n", "SE_Play to the first sample at the sink");
    } else {
        QProcess rec;
        QElapsedTimer clock;
        clock.start();
        qint64 loudAt = -1;
        rec.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=2"), QStringLiteral("--raw"),
                                            QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                                            QStringLiteral("--channels=1"), QStringLiteral("-d"), monitor});
        // An onset: a loud sample after at least 20 ms of quiet, so that the
        // tail of the cue before is never taken for the next one.
        qint64 quiet = 0;
        QObject::connect(&rec, &QProcess::readyReadStandardOutput, [&] {
            const QByteArray chunk = rec.readAllStandardOutput();
            const auto* s = reinterpret_cast<const qint16*>(chunk.constData());
            for (qsizetype i = 0; i < chunk.size() / 2; ++i) {
                if (std::abs(s[i]) <= 1500) {
                    ++quiet;
                    continue;
                }
                if (quiet > 882 && loudAt < 0)
                    loudAt = clock.nsecsElapsed();
                quiet = 0;
            }
        });
        waitMs(800);
        std::vector<double> heard;
        for (int i = 0; i < 30; ++i) {
            loudAt = -1;
            const qint64 asked = clock.nsecsElapsed();
            training->SE_Play(QStringLiteral("clock"));
            while (loudAt < 0 && clock.nsecsElapsed() - asked < 400'000'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (loudAt >= 0)
                heard.push_back(double(loudAt - asked) / 1e6);
            waitMs(300);
        }
        rec.kill();
        rec.waitForFinished(1000);
        note("cues heard at the sink", double(heard.size()), "of 30");
        report("SE_Play to the first sample at the sink, median", Bench_Quantile(heard, 0.5), "ms", 50);
        report("SE_Play to the first sample at the sink, p90", Bench_Quantile(heard, 0.9), "ms", 80);
    }
    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return allWithin ? 0 : 1;
}

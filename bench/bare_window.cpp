// The yardstick of the timing benchmark: a bare Qt Widgets window and
// nothing else (with --text, one line of Japanese text in it). Prints "<ms
// from KELVORA_BENCH_T0 until it has painted> <resident KiB>" and ends.
// Built with KELVORA_BARE_SOUND it also holds an open audio stream, fed with
// silence as a playing screen's is, and is measured once the stream plays.
#include "measure.h"
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#ifdef KELVORA_BARE_SOUND
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#endif

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (painted)
            return;
        painted = true;
        // Timed once the whole window has painted, its line of text too (a
        // child, painted after this), at the same point as Kelvora's window
        // is: on the event loop's next pass after its first paint began.
        QTimer::singleShot(0, [this] {
            const double ms = double(Bench_Now() - qEnvironmentVariable("KELVORA_BENCH_T0").toLongLong()) / 1e6;
            openStream();
            QTimer::singleShot(200, [this, ms] {
                waitPlaying();
                std::printf("%.3f %ld\n", ms, Bench_RssKiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    }

private:
#ifdef KELVORA_BARE_SOUND
    // 16-bit mono at 44.1 kHz with a 10 ms queue, topped up with silence
    // every 2 ms.
    void openStream()
    {
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
        sink->setBufferSize(882);
        out = sink->start();
        auto* feeder = new QTimer(this);
        feeder->setTimerType(Qt::PreciseTimer);
        connect(feeder, &QTimer::timeout, this, [this] {
            static const QByteArray silence(4096, '\0');
            if (out)
                out->write(silence.constData(), std::min<qint64>(sink->bytesFree(), silence.size()));
        });
        feeder->start(2);
    }
    void waitPlaying()
    {
        for (int i = 0; out && i < 150 && sink->processedUSecs() < 13000; ++i) {
            QEventLoop wait;
            QTimer::singleShot(20, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
    QAudioSink* sink = nullptr;
    QIODevice* out = nullptr;
#else
    void openStream() {}
    void waitPlaying() {}
#endif
    bool painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window w;
    w.resize(312, 215);
    if (argc > 1 && QByteArray(argv[1]) == "--text") {
        auto* line = new QLabel(QStringLiteral("フラッシュ暗算"), &w);
        line->setFont(QFont(QStringLiteral("IPAPGothic")));
        line->move(10, 10);
        line->adjustSize();
    }
    w.show();
    return app.exec();
}

// The yardstick of the timing benchmark: a bare Qt Widgets window and
// nothing else (with --text, one line of Japanese text in it). Prints "<ms
// from KELVORA_BENCH_T0 until it has painted> <resident KiB>" and ends.
#include "measure.h"
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
        QTimer::singleShot(0, [] {
            const double ms = double(now() - qEnvironmentVariable("KELVORA_BENCH_T0").toLongLong()) / 1e6;
            QTimer::singleShot(200, [ms] {
                std::printf("%.3f %ld\n", ms, Bench_RssKiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    }

private:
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

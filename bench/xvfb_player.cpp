// The program's side of the Xvfb benchmark (bench_xvfb, which starts it on
// its own X server with the xcb platform): the training screen, opened as a
// player opens it, the full-screen display calibrated as switching it on
// does. It first prints "label <window> <x> <y> <width> <height>", the
// training screen's window and the number label's box in it, and "screen
// <width> <height> <calibrated pt> <x> <y> <width> <height>", the screen and
// the training screen's frame on it, all in device pixels as the server
// has them. Each line "round label|display <period ms> <count>" on its
// input then plays a round of `count` one-digit numbers there, as bare_xlib
// draws its own; "quit" ends it.
#include "kit.h"
#include "threaduse.h"

#include "app/qtdesktop.h"
#include "core/clock.h"
#include "display/flashtimer.h"
#include "display/form7.h"
#include "display/presenter.h"
#include "game/form1.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Plays the rounds it is asked for on its input, and prints for each the
// window its numbers show in (the display's, made by the round) and then,
// per number, "number <deadline ns> <handed over ns> <ms it was drawn
// before the deadline> <off ms> <waited ms> <switches asked for>
// <preemptions> <processor>", the last five of the main thread from the
// frame's painting to the hand-over, and "done".
class Player : public QObject {
public:
    explicit Player(Form1* screen)
        : f(screen)
        , input(0, QSocketNotifier::Read)
    {
        connect(&input, &QSocketNotifier::activated, this, [this] { readInput(); });
        if (qEnvironmentVariableIntValue("KELVORA_BENCH_TRACE"))
            qApp->installEventFilter(this);
    }

protected:
    // KELVORA_BENCH_TRACE=1: every event the program handles during a round,
    // so that a number handed over late can be told what the event loop
    // did between its lead and its deadline.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (presented && events.size() < 100000)
            events.push_back({Clock_Now(), int(event->type()), watched->metaObject()->className()});
        return false;
    }

private:
    struct Event {
        qint64 at;
        int type;
        const char* receiver;
    };
    std::vector<Event> events;
    std::vector<qint64> leadEnds;
    ThreadUse lastStarted;

    struct Number {
        qint64 deadline, handed;
        double drawnAhead;
        Stretch last;  // from the frame's painting to the hand-over
    };

    void readInput()
    {
        char chunk[256];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, int(n));
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (words.value(0) == "quit")
                QCoreApplication::quit();
            else if (words.value(0) == "round" && words.size() == 4)
                play(words[1] == "display", words[2].toInt(), words[3].toInt());
        }
    }

    void play(bool display, int periodMs, int count)
    {
        numbers.clear();
        events.clear();
        leadEnds.clear();
        drawnAhead = 0;
        wanted = std::size_t(count);
        Module1::Settings.MaxDisplay = display ? FlagTrue : FlagFalse;
        presented = connect(f->Numbers, &Presenter::Presented, this, [this] {
            if (f->Round.Tick > f->Round.Count || !f->Timer1->isActive())
                return;
            const qint64 handed = Clock_Now();
            numbers.push_back({f->Timer1->TickDeadline(), handed, drawnAhead, ThreadUse::now().since(lastStarted)});
            if (numbers.size() == wanted) {
                f->Timer1->stop();
                QTimer::singleShot(0, this, [this] { finish(); });
            }
        });
        // After the frame is painted, as the wait on the processor begins.
        imminent = connect(f->Timer1, &FlashTimer::imminent, this, [this] { lastStarted = ThreadUse::now(); });
        drawn = connect(f->Timer1, &FlashTimer::timeout, this,
                        [this] {
                            leadEnds.push_back(Clock_Now());
                            drawnAhead = double(f->Timer1->TickDeadline() - leadEnds.back()) / 1e6;
                        });
        f->Combo1->setCurrentText(QStringLiteral("1"));
        f->Combo2->setCurrentText(QString::number(count));
        f->Combo3->setCurrentText(QString::number(periodMs / 1000.0, 'f', 1));
        f->Command1_Click();
        if (display)
            if (Form7* w = Screen_Find<Form7>())
                std::printf("window %llu\n", static_cast<unsigned long long>(w->winId()));
        std::fflush(stdout);
        // Never hangs.
        QTimer::singleShot(periodMs * (count + 5) + 2000, this, [this, round = ++rounds] {
            if (round == rounds && (presented || drawn))
                finish();
        });
    }

    void finish()
    {
        QObject::disconnect(presented);
        QObject::disconnect(drawn);
        QObject::disconnect(imminent);
        presented = drawn = imminent = {};
        f->Timer1->stop();
        Bench_EndRound(f);
        for (const Number& n : numbers)
            std::printf("number %lld %lld %.3f %.3f %.3f %ld %ld %d\n", n.deadline, n.handed, n.drawnAhead,
                        n.last.offMs, n.last.waitedMs, n.last.blocked, n.last.preempted, n.last.cpu);
        // Traced: the events between the lead and the hand-over of each
        // number handed over more than 0.3 ms late.
        for (std::size_t k = 0; k < numbers.size() && k < leadEnds.size(); ++k) {
            if (numbers[k].handed - numbers[k].deadline < 300'000)
                continue;
            const Stretch& l = numbers[k].last;
            std::fprintf(stderr,
                         "   number %zu handed over %.2f ms late; from the frame's painting on, the main thread was off"
                         " its processor %.3f ms and waited runnable %.3f ms (%ld switches it asked for, %ld"
                         " preemptions); events from its lead's end (ms from the deadline):",
                         k + 1, double(numbers[k].handed - numbers[k].deadline) / 1e6, l.offMs, l.waitedMs, l.blocked,
                         l.preempted);
            for (const Event& e : events)
                if (e.at >= leadEnds[k] && e.at <= numbers[k].handed)
                    std::fprintf(stderr, " %+.2f %s/%d", double(e.at - numbers[k].deadline) / 1e6, e.receiver, e.type);
            std::fprintf(stderr, "\n");
        }
        std::printf("done %d\n", numbers.size() == wanted ? 1 : 0);
        std::fflush(stdout);
    }

    Form1* f;
    QSocketNotifier input;
    QByteArray pending;
    std::vector<Number> numbers;
    std::size_t wanted = 0;  // numbers in the round
    double drawnAhead = 0;
    QMetaObject::Connection presented, drawn, imminent;
    int rounds = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Gone with the benchmark, also when it is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Bench_Prepare(dir);
    Bench_Folder(dir.path());
    QtDesktop desktop;
    Desktop_Install(&desktop);
    Form1* f = Bench_OpenTraining();
    const QScreen* screen = Bench_CalibrateDisplay();
    // The label's box in its window, and the window's on the screen, in
    // device pixels, as the server has them.
    const qreal dpr = f->devicePixelRatioF();
    const QRect label((QPointF(f->Label1->mapTo(f, QPoint(0, 0))) * dpr).toPoint(),
                      (QSizeF(f->Label1->size()) * dpr).toSize());
    const QRect frame = f->geometry();
    std::printf("label %llu %d %d %d %d\n", static_cast<unsigned long long>(f->winId()), label.x(), label.y(),
                label.width(), label.height());
    std::printf("screen %d %d %d %d %d %d %d\n", screen->geometry().width(), screen->geometry().height(),
                Module1::Settings.MaxFontSize, frame.x(), frame.y(), frame.width(), frame.height());
    std::fflush(stdout);
    Player player(f);
    const int status = app.exec();
    Forms_UnloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

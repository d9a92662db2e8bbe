// How long the things a player waits on take: start-up to the selection
// screen, one flash tick on the training screen, and the files read and
// written at start-up and exit. Prints one line per figure with its budget.
#include "measure.h"
#include "kit.h"
#include "app/form2.h"
#include "app/program.h"
#include "core/button.h"
#include "core/desktop.h"
#include "core/module1.h"
#include "core/random.h"
#include "core/sound.h"
#include "game/form1.h"
#include "ranking/form4.h"
#include "rules/config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

bool allWithin = true;

void report(const char* what, double value, const char* unit, double budget)
{
    allWithin = allWithin && value <= budget;
    std::printf("%-44s %10.3f %-3s (budget %g %s) %s\n", what, value, unit, budget, unit,
                value <= budget ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Bench_Prepare(dir);
    QuietDesktop desktop(Desktop::Reply::Yes);
    Desktop_Install(&desktop);

    // First start in an empty folder: both files are created.
    Form2* selection = Screen_Get<Form2>();
    selection->show();
    QCoreApplication::processEvents();
    report("start-up to the selection screen (first run)", double(sinceStart.nsecsElapsed()) / 1e6, "ms", 250);

    selection->Command1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Form1* training = Screen_Find<Form1>();
    training->Round.Digits = 5;
    training->Round.Count = 15;
    Rnd_Seed(1);
    const int ticks = 15 * 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < ticks; ++i) {
        if (training->Round.Tick == training->Round.Count) {
            training->Round.Tick = 0;  // stay on number ticks: the busiest kind
            training->Round.Total = 0;
        }
        Round_Tick(training->Round, *training);
        QCoreApplication::processEvents();  // the label repaints as the player sees it
    }
    report("one number tick, label repainted", double(t.nsecsElapsed()) / 1e6 / ticks, "ms", 5);

    const int files = 500;
    t.restart();
    for (int i = 0; i < files; ++i) {
        Config_Load();
        Config_Save();
    }
    report("settings file load + atomic save", double(t.nsecsElapsed()) / 1e6 / files, "ms", 10);

    Form4* ranking = Screen_Get<Form4>();
    t.restart();
    for (int i = 0; i < files; ++i) {
        ranking->fileread();
        ranking->filesave();
    }
    report("ranking files read + atomic save", double(t.nsecsElapsed()) / 1e6 / files, "ms", 20);

    report("resident memory with the training screen", double(Bench_RssKiB()) / 1024.0, "MiB", 80);
    return allWithin ? 0 : 1;
}

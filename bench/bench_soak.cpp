// A long life in one process: 10,000 rounds of 15 numbers driven through
// the tick, and 1,000 loads and unloads of each screen. Resident memory and
// the open file descriptors must not grow (memory within 1 MiB).
// KELVORA_BENCH_FLAT and KELVORA_BENCH_LOADS change the counts.
//
// Memory is read after glibc has given back the pages it keeps free for
// reuse. The full-screen display's device image is a few MiB; once one such
// block has been freed, glibc raises its mmap threshold and serves the next
// ones from the heap, whose freed top it then keeps (at 1024x768, 2.5 MiB
// more after some hundreds of loads, then flat however many follow). That is
// the allocator's reserve, not the program's growth; its size at the end is
// shown.
#include "measure.h"
#include "kit.h"
#include "app/form2.h"
#include "app/program.h"
#include "core/desktop.h"
#include "core/module1.h"
#include "core/screens.h"
#include "core/sound.h"
#include "display/form7.h"
#include "game/form1.h"
#include "game/form3.h"
#include "game/form5.h"
#include "info/form8.h"
#include "ranking/form4.h"
#include "ranking/form6.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Resident memory as the program holds it: what the allocator kept free is
// returned first. -1 when it cannot be read.
long heldKiB()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return Bench_RssKiB();
}

QStringList openFileList()
{
    QStringList out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        out << fd.symLinkTarget();
    out.sort();
    return out;
}

int openFiles()
{
    return int(openFileList().size());
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QThread::msleep(20);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Bench_Prepare(dir);
    QuietDesktop desktop(Desktop::Reply::No);
    Desktop_Install(&desktop);
    // Qt converts large images on pooled threads, which stay a while with a
    // descriptor each; here they go as soon as they are idle, so that what
    // is counted is what the program keeps open.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    const int rounds = qEnvironmentVariableIsSet("KELVORA_BENCH_FLAT") ? qEnvironmentVariableIntValue("KELVORA_BENCH_FLAT") : 10000;
    const int loads = qEnvironmentVariableIsSet("KELVORA_BENCH_LOADS") ? qEnvironmentVariableIntValue("KELVORA_BENCH_LOADS") : 1000;

    // The selection screen makes the files; the training screen stays.
    Screen_Get<Form2>()->show();
    Screen_Get<Form2>()->Command1_Click();
    settle();
    Form1* f = Screen_Find<Form1>();
    f->Round.Digits = 5;
    f->Round.Count = 15;
    f->MMControl1->Ready();
    auto playRounds = [&](int n) {
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k <= f->Round.Count; ++k) {
                Round_Tick(f->Round, *f);
                f->Label1->repaint();
            }
            Round_Reset(f->Round);
            QCoreApplication::processEvents();
        }
    };
    // Every screen but the selection screen and the training screen, whose
    // unloading ends or changes the run.
    auto loadAll = [&](int n) {
        for (int i = 0; i < n; ++i) {
            for (ScreenId id : {ScreenId::Form3, ScreenId::Form4, ScreenId::Form5, ScreenId::Form6, ScreenId::Form7,
                                ScreenId::Form8}) {
                QWidget* s = Screen_Load(id);
                s->show();
                Screen_Unload(id);
            }
            settle();
        }
    };
    playRounds(200);
    loadAll(20);
    settle();
    const long rss0 = heldKiB();
    const int fd0 = openFiles();
    const QStringList before = openFileList();
    playRounds(rounds);
    const long rss1 = heldKiB();
    const int fd1 = openFiles();
    loadAll(loads);
    settle();
    const long kept2 = Bench_RssKiB(), rss2 = heldKiB();
    const int fd2 = openFiles();

    if (fd2 > fd0)
        std::printf("open files before: %s\n          after:  %s\n", qPrintable(before.join(u' ')),
                    qPrintable(openFileList().join(u' ')));
    const double roundsGrew = double(rss1 - rss0) / 1024, loadsGrew = double(rss2 - rss1) / 1024;
    const bool ok = roundsGrew <= 1.0 && loadsGrew <= 1.0 && fd1 <= fd0 && fd2 <= fd0;
    std::printf("%d rounds of 15 through the tick: memory %+.2f MiB, open files %d -> %d\n", rounds, roundsGrew, fd0, fd1);
    std::printf("%d loads and unloads of Form3 to Form8: memory %+.2f MiB, open files %d -> %d\n", loads, loadsGrew, fd1,
                fd2);
    std::printf("   memory as the program holds it; the allocator kept another %.2f MiB free for reuse at the end\n",
                double(kept2 - rss2) / 1024);
    std::printf("no growth (within 1 MiB, not one file more): %s\n", ok ? "ok" : "OVER");
    Forms_UnloadAll();
    settle();
    return ok ? 0 : 1;
}

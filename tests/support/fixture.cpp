/*
 * Gives each test a new application folder and scripted desktop, and drives the screens through
 * their own buttons and choosers. The constructor resets the shared program state, points it at
 * the folder and installs the desktop; the destructor checks the script before undoing this. The
 * helpers that open screens click real buttons, so they need an AppFixture alive.
 */
#include "support/fixture.h"

#include "app/form2.h"
#include "app/program.h"
#include "core/module1.h"
#include "core/random.h"
#include "core/screens.h"
#include "game/form1.h"
#include "game/form3.h"

#include <QDir>
#include <QComboBox>
#include <QTimer>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

void Test_Setup()
{
    // Tests close and reopen screens; without this, closing the last window would ask the
    // application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    App_Setup();
}

AppFixture::AppFixture()
    : dir(std::make_unique<QTemporaryDir>())
{
    Module1::State_Reset();
    Module1::AppDir_Set(dir->path());
    Desktop_Install(&desktop);
    Rnd_Feed({});
}

// The order matters: the script is checked first, then the screens are unloaded and destroyed
// while the desktop is still installed and the folder still exists. The members go only after this
// body.
AppFixture::~AppFixture()
{
    Verify();
    Forms_UnloadAll();
    Flush_Deletes();
    Desktop_Install(nullptr);
}

void AppFixture::Verify()
{
    modal.Verify();
    if (!desktop.unexpected.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("questions nobody scripted: ") + desktop.unexpected.join(QStringLiteral(" / "))),
                     __FILE__, __LINE__);
    if (!desktop.answers.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("%1 scripted answers nobody asked for").arg(desktop.answers.size())),
                     __FILE__, __LINE__);
    if (!desktop.colours.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("%1 scripted colours nobody chose").arg(desktop.colours.size())),
                     __FILE__, __LINE__);
    // Emptied so that a test may call Verify early and the destructor does not report the same
    // leftovers again.
    desktop.unexpected.clear();
    desktop.answers.clear();
    desktop.colours.clear();
}

QString AppFixture::path(const QString& relative) const
{
    return QDir(dir->path()).filePath(relative);
}

QByteArray AppFixture::read(const QString& relative) const
{
    QFile f(path(relative));
    // The marker lets a comparison tell a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void AppFixture::write(const QString& relative, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile f(path(relative));
    // On failure QVERIFY records it and returns from this method only; the calling test runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void AppFixture::writeDefaults() const
{
    write(QStringLiteral("Kelvora.config"), "16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n");
    write(QStringLiteral("DATA/Data1.data"), "AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n");
    write(QStringLiteral("DATA/Data2.data"), "150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n");
}

void Flush_Deletes()
{
    // Objects given to deleteLater normally wait for an event loop; naming the event type destroys
    // them now without delivering other posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Form2* Show_Selection()
{
    Form2* selection = Screen_Get<Form2>();
    selection->show();
    selection->activateWindow();
    return selection;
}

namespace {

// The playing screen `Screen` opened with the selection screen's `button`.
template <class Screen>
Screen* openMode(AppFixture& app, PictureButton* Form2::*button, std::optional<QPoint> selectionAt)
{
    if (!Flag_IsTrue(Module1::Initialized))
        app.writeDefaults();
    Form2* selection = Show_Selection();
    if (selectionAt)
        selection->move(*selectionAt);
    (selection->*button)->click();
    // Screens unloaded by the click are destroyed before the new one is looked up. The result is
    // null if the click opened none.
    Flush_Deletes();
    Screen* screen = Screen_Find<Screen>();
    if (screen)
        screen->activateWindow();
    return screen;
}

} // namespace

void Run_For(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void Play_TrainingRound(Form1* training, int count, int periodMs)
{
    training->Combo2->setCurrentText(QString::number(count));
    // One decimal place: 300 ms becomes 0.3, and steps finer than 100 ms are rounded away.
    training->Combo3->setCurrentText(QString::number(periodMs / 1000.0, 'f', 1));
    training->Command1->click();
    QElapsedTimer t;
    t.start();
    // The limit allows for the blank and answer ticks and one spare period: 5 numbers at 200 ms
    // give 8 * 200 + 5000 = 6600 ms.
    while (training->Playing == FlagTrue && t.elapsed() < (count + 3) * periodMs + 5000)
        Run_For(20);
}

Form1* Open_Training(AppFixture& app, std::optional<QPoint> selectionAt)
{
    return openMode<Form1>(app, &Form2::Command1, selectionAt);
}

Form3* Open_Challenge(AppFixture& app, std::optional<QPoint> selectionAt)
{
    return openMode<Form3>(app, &Form2::Command2, selectionAt);
}

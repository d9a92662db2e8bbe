/*
 * Prepares what a benchmark run needs: a folder filled with start-up files, an opened training
 * screen, and a font size fitted to the display. The functions share state through
 * Module1::Settings and the screen registry. Bench_Folder resets the settings, so it must run
 * before Bench_CalibrateDisplay, whose result it would otherwise wipe.
 */
#include "kit.h"

#include "app/form2.h"
#include "core/sound.h"
#include "display/calibrate.h"
#include "display/form7.h"
#include "game/form1.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTimer>

void Bench_Folder(const QString& path)
{
    const QDir dir(path);
    QDir().mkpath(dir.filePath(QStringLiteral("SE")));
    QDir().mkpath(dir.filePath(QStringLiteral("DATA")));
    // QFile::copy does not overwrite, so a cue already in place stays as it is.
    for (const QString& name : SE_Names())
        QFile::copy(QStringLiteral(KELVORA_APP_DIR "/SE/") + name + QStringLiteral(".wav"), SE_Path(name));
    Module1::Settings = SettingsRecord{};
    QFile names(dir.filePath(QStringLiteral("DATA/Data1.data"))), scores(dir.filePath(QStringLiteral("DATA/Data2.data"))),
        config(dir.filePath(QStringLiteral("Kelvora.config")));
    // WriteOnly truncates, so earlier contents are replaced; the buffered text is flushed when the
    // QFile objects go out of scope.
    for (QFile* f : {&names, &scores, &config})
        f->open(QIODevice::WriteOnly);
    names.write("AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n");
    scores.write("150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n");
    config.write("16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n");
}

Form1* Bench_OpenTraining()
{
    Form2* selection = Screen_Get<Form2>();
    selection->show();
    selection->Command1_Click();
    // Carries out deletions queued with deleteLater now, before the training screen is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Form1* f = Screen_Find<Form1>();
    f->activateWindow();
    // A local event loop keeps events flowing for 300 ms, where a plain sleep would block them.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    return f;
}

void Bench_EndRound(Form1* f)
{
    Screen_Unload<Form7>();
    f->syokika();
    f->Control_UnLock();
}

const QScreen* Bench_CalibrateDisplay()
{
    const QScreen* screen = Display_Screen();
    const QImage device = Display_Device(screen);
    Module1::Settings.MaxFontSize = Font_Search([&](int p) { return Font_Probe(p, device); }, screen->geometry().width());
    return screen;
}

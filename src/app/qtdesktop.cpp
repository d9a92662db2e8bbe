#include "app/qtdesktop.h"

#include "core/screens.h"
#include "core/sound.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

Desktop::Reply QtDesktop::Message(const QString& text, const QString& title, Buttons buttons, Tone tone)
{
    const QMessageBox::Icon icon = tone == Tone::Question ? QMessageBox::Question
        : tone == Tone::Warning                          ? QMessageBox::Warning
                                                         : QMessageBox::Information;
    // Owned by a screen that is still loaded: the active window may be one
    // that was just unloaded and is about to be destroyed.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, Screen_Active());
    // Wide enough that the title bar shows the title, even over a short text.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(260, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    // The box's text is read from the box itself; a description repeating
    // it would be read a second time.
    box.setAccessibleName(title);
    if (buttons == Buttons::OK) {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return Reply::OK;
    }
    // Enter answers Yes, as the question's first button; Escape and the
    // close box answer No, the answer that changes nothing.
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? Reply::Yes : Reply::No;
}

Colour QtDesktop::Color_Choose(Colour initial)
{
    // Qt's own dialog always shows its custom colours beside the basic ones.
    QColorDialog dialog(Colour_ToQColor(initial), Screen_Active());
    dialog.setWindowTitle(QStringLiteral("色の設定"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return initial;
    return Colour_FromQColor(dialog.selectedColor());
}

void QtDesktop::Shell_Open(const QString& target, const QString& directory)
{
#ifdef Q_OS_WIN
    // The selection screen owns the call when it is open; it is never shown
    // for it.
    QWidget* selection = Screen_Slot(ScreenId::Form2);
    const auto owner = selection ? reinterpret_cast<HWND>(selection->winId()) : nullptr;
    ShellExecuteW(owner, L"open", reinterpret_cast<const wchar_t*>(target.utf16()), L"1",
                  reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(directory).utf16()), SW_SHOW);
#else
    // A link has a scheme ("https:", "mailto:"); anything else is a file of
    // the program's folder.
    const QUrl link(target);
    const bool isLink = link.isValid() && link.scheme().size() > 1;
    QDesktopServices::openUrl(isLink ? link : QUrl::fromLocalFile(QDir(directory).filePath(target)));
#endif
}

std::unique_ptr<SoundDevice> QtDesktop::Sound_Create(const QString& owner)
{
    return Sound_CreateReal(owner);
}

void QtDesktop::Sound_Prime()
{
    ::Sound_Prime();
}

void QtDesktop::Quit()
{
    // Queued, so that the handler that unloaded the last screen finishes first.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

#include "app/screens.h"

#include "app/desktop.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <array>

namespace {

std::array<QPointer<QWidget>, static_cast<int>(ScreenId::Count)>& screenSlots()
{
    static std::array<QPointer<QWidget>, static_cast<int>(ScreenId::Count)> s;
    return s;
}

QPointer<QWidget>& slot(ScreenId id)
{
    return screenSlots()[static_cast<std::size_t>(id)];
}

} // namespace

QWidget* Screen_Slot(ScreenId id)
{
    return slot(id).data();
}

void Screen_Register(ScreenId id, QWidget* screen)
{
    Q_ASSERT(!slot(id));
    slot(id) = screen;
}

bool Screen_IsLoaded(ScreenId id)
{
    return !slot(id).isNull();
}

void Screen_Unload(ScreenId id)
{
    QWidget* screen = slot(id).data();
    if (!screen)
        return;
    slot(id) = nullptr;
    // A screen being unloaded must not act any more: its timers stop now, a
    // modal loop it runs is ended, and it is destroyed once control is back
    // in the event loop (it may be the one whose handler is running).
    for (QTimer* timer : screen->findChildren<QTimer*>())
        timer->stop();
    if (auto* dialog = qobject_cast<QDialog*>(screen); dialog && dialog->isVisible())
        dialog->done(QDialog::Rejected);
    screen->hide();
    screen->deleteLater();

    bool anyLoaded = false;
    for (const auto& s : screenSlots())
        anyLoaded = anyLoaded || !s.isNull();
    if (!anyLoaded)
        Desktop_Current().Quit();
}

QString Screen_IdName(ScreenId id)
{
    return QStringLiteral("Form%1").arg(static_cast<int>(id) + 1);
}

QString Screen_Name(const QWidget* screen)
{
    if (!screen)
        return {};
    for (int i = 0; i < static_cast<int>(ScreenId::Count); ++i)
        if (screenSlots()[static_cast<std::size_t>(i)] == screen)
            return Screen_IdName(static_cast<ScreenId>(i));
    return {};
}

QWidget* Screen_Active()
{
    QWidget* active = QApplication::activeWindow();
    if (active && !Screen_Name(active).isEmpty() && active->isVisible())
        return active;
    for (ScreenId id : {ScreenId::Form1, ScreenId::Form3, ScreenId::Form2})
        if (QWidget* s = Screen_Slot(id); s && s->isVisible())
            return s;
    return nullptr;
}

void Forms_UnloadAll()
{
    for (int i = 0; i < static_cast<int>(ScreenId::Count); ++i)
        Screen_Unload(static_cast<ScreenId>(i));
}

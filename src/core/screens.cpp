/*
 * Keeps a slot for each screen id: the maker that builds the screen and the widget now loaded. A
 * maker must be defined before its screen is made; Screen_Load then hands out the same widget
 * until Screen_Unload empties the slot. Names and the active screen are looked up through the
 * slots, so a widget that only came from Screen_Make is unknown to them. Unloading the last loaded
 * screen asks the desktop to quit.
 */
#include "core/screens.h"

#include "core/desktop.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <array>

namespace {

constexpr std::size_t ScreenCount = static_cast<std::size_t>(ScreenId::Count);

struct Registry {
    // A QPointer turns null when its widget is destroyed elsewhere, so such a slot counts as not
    // loaded.
    std::array<QPointer<QWidget>, ScreenCount> loaded;
    std::array<ScreenMaker, ScreenCount> makers;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::size_t index(ScreenId id)
{
    return static_cast<std::size_t>(id);
}

} // namespace

void Screen_Define(ScreenId id, ScreenMaker maker)
{
    registry().makers[index(id)] = std::move(maker);
}

QWidget* Screen_Make(ScreenId id)
{
    const ScreenMaker& maker = registry().makers[index(id)];
    if (!maker.make)
        qFatal("%s was never defined", qPrintable(Screen_IdName(id)));
    // The slot stays untouched and the load step does not run; the caller takes charge of the
    // widget.
    return maker.make();
}

QWidget* Screen_Load(ScreenId id)
{
    Registry& r = registry();
    if (QWidget* loaded = r.loaded[index(id)].data())
        return loaded;
    QWidget* screen = Screen_Make(id);
    // Filled before the load step, so that code there asking for this screen gets this widget and
    // not a second one.
    r.loaded[index(id)] = screen;
    if (const ScreenMaker& maker = r.makers[index(id)]; maker.load)
        maker.load(screen);
    return screen;
}

QWidget* Screen_Slot(ScreenId id)
{
    return registry().loaded[index(id)].data();
}

bool Screen_IsLoaded(ScreenId id)
{
    return !registry().loaded[index(id)].isNull();
}

void Screen_Unload(ScreenId id)
{
    Registry& r = registry();
    QWidget* screen = r.loaded[index(id)].data();
    if (!screen)
        return;
    // Emptied before any handler runs: a nested unload of the same id returns at once, and a new
    // load builds a fresh widget.
    r.loaded[index(id)] = nullptr;
    // A screen being unloaded must not act any more: it hears so first, to
    // stop what is its own to stop; its timers stop now, a modal loop it runs
    // is ended, and it is destroyed once control is back in the event loop
    // (it may be the one whose handler is running).
    QEvent unloading(Screen_UnloadEvent());
    QCoreApplication::sendEvent(screen, &unloading);
    for (QTimer* timer : screen->findChildren<QTimer*>())
        timer->stop();
    if (auto* dialog = qobject_cast<QDialog*>(screen); dialog && dialog->isVisible())
        dialog->done(QDialog::Rejected);
    screen->hide();
    screen->deleteLater();

    // Counted only after the handlers above, since one of them may have loaded another screen.
    bool anyLoaded = false;
    for (const auto& s : r.loaded)
        anyLoaded = anyLoaded || !s.isNull();
    if (!anyLoaded)
        Desktop_Current().Quit();
}

QEvent::Type Screen_UnloadEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QString Screen_IdName(ScreenId id)
{
    return QStringLiteral("Form%1").arg(static_cast<int>(id) + 1);
}

QString Screen_Name(const QWidget* screen)
{
    if (!screen)
        return {};
    const Registry& r = registry();
    for (std::size_t i = 0; i < ScreenCount; ++i)
        if (r.loaded[i] == screen)
            return Screen_IdName(static_cast<ScreenId>(i));
    return {};
}

QWidget* Screen_Shown()
{
    for (ScreenId id : {ScreenId::Form1, ScreenId::Form3, ScreenId::Form2})
        if (QWidget* s = Screen_Slot(id); s && s->isVisible())
            return s;
    return nullptr;
}

QWidget* Screen_Active()
{
    QWidget* active = QApplication::activeWindow();
    // The active window may be outside the registry, such as a message box; a visible main screen
    // then stands in.
    if (active && !Screen_Name(active).isEmpty() && active->isVisible())
        return active;
    return Screen_Shown();
}

void Forms_UnloadAll()
{
    // Empty slots are passed over, so with nothing loaded no quit is requested.
    for (std::size_t i = 0; i < ScreenCount; ++i)
        Screen_Unload(static_cast<ScreenId>(i));
}

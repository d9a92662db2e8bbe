#pragma once
// Each screen exists at most once. Asking for a screen loads it (its load
// step runs) when it is not loaded; unloading destroys it, safely even from
// inside one of its own handlers, and does nothing when it is not loaded.
// When the last screen is gone the program ends.
//
// The registry knows screens by ScreenId only. The top of the program tells
// it how each screen is made, so that a screen can open another (MODE shows
// the selection screen) without knowing its class.
#include <QEvent>
#include <QString>
#include <QWidget>
#include <functional>

// A fixed-size window with a title bar and a close box, no minimise or
// maximise box: every screen but the full-screen display.
constexpr Qt::WindowFlags Screen_WindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags Screen_DialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

enum class ScreenId : int { Form1, Form2, Form3, Form4, Form5, Form6, Form7, Form8, Count };

// How a screen is made: `make` builds it, `load` runs its load step once it
// is registered, so that what the load step calls can already find it.
struct ScreenMaker {
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> load;
};
void Screen_Define(ScreenId id, ScreenMaker maker);

// The maker of T: `new T`, then `wire` (connections the top layer makes),
// then T's load step.
template <class T>
void Screen_Define(std::function<void(T*)> wire = {})
{
    Screen_Define(T::Id, ScreenMaker{[] { return static_cast<QWidget*>(new T); },
                                     [wire](QWidget* w) {
                                         T* screen = static_cast<T*>(w);
                                         if (wire)
                                             wire(screen);
                                         screen->Load();
                                     }});
}

// A new screen of `id` made as its maker makes it, neither registered nor
// loaded: for looking at what a screen is built of (the pictures drawn
// ahead). The caller owns it.
QWidget* Screen_Make(ScreenId id);

// Sent to a screen as it is unloaded, before anything else: a screen that
// runs something the registry does not know of (a timer of its own kind)
// stops it there. The registry stops the screen's QTimers itself.
QEvent::Type Screen_UnloadEvent();

// The one instance of a screen, loaded on demand.
QWidget* Screen_Load(ScreenId id);
// The loaded instance, or nullptr.
QWidget* Screen_Slot(ScreenId id);
void Screen_Unload(ScreenId id);
bool Screen_IsLoaded(ScreenId id);

// "Form1" ... "Form8".
QString Screen_IdName(ScreenId id);
// The name of a loaded screen, empty for anything else.
QString Screen_Name(const QWidget* screen);

// The main screen on show: the training, challenge or selection screen.
QWidget* Screen_Shown();
// The screen that has the focus. When the window system has not told us
// (no window manager, or the active window is not one of ours), the main
// screen on show stands in for it.
QWidget* Screen_Active();

template <class T>
T* Screen_Find()
{
    return static_cast<T*>(Screen_Slot(T::Id));
}

template <class T>
T* Screen_Get()
{
    return static_cast<T*>(Screen_Load(T::Id));
}

template <class T>
void Screen_Unload()
{
    Screen_Unload(T::Id);
}

// Unloads the eight screens, Form1 to Form8, in that order.
void Forms_UnloadAll();

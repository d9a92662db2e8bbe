#pragma once
// Each screen exists at most once. Asking for a screen loads it (its load
// step runs) when it is not loaded; unloading destroys it, safely even from
// inside one of its own handlers, and does nothing when it is not loaded.
// When the last screen is gone the program ends.
#include <QString>
#include <QWidget>

// A fixed-size window with a title bar and a close box, no minimise or
// maximise box: every screen but the full-screen display.
constexpr Qt::WindowFlags Screen_WindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags Screen_DialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

enum class ScreenId : int { Form1, Form2, Form3, Form4, Form5, Form6, Form7, Form8, Count };

QWidget* Screen_Slot(ScreenId id);
void Screen_Register(ScreenId id, QWidget* screen);
void Screen_Unload(ScreenId id);
bool Screen_IsLoaded(ScreenId id);

// "Form1" ... "Form8".
QString Screen_IdName(ScreenId id);
// The name of a loaded screen, empty for anything else.
QString Screen_Name(const QWidget* screen);

// The screen that has the focus. When the window system has not told us
// (no window manager, or the active window is not one of ours), the main
// screen on show stands in for it.
QWidget* Screen_Active();

// The loaded instance of T, or nullptr.
template <class T>
T* Screen_Find()
{
    return static_cast<T*>(Screen_Slot(T::Id));
}

// The one instance of T, loaded on demand. T provides `static constexpr
// ScreenId Id` and `void Load()`; Load runs after the screen is registered,
// so that what it calls can already find the screen.
template <class T>
T* Screen_Get()
{
    if (T* loaded = Screen_Find<T>())
        return loaded;
    T* screen = new T;
    Screen_Register(T::Id, screen);
    screen->Load();
    return screen;
}

template <class T>
void Screen_Unload()
{
    Screen_Unload(T::Id);
}

// Unloads the eight screens, Form1 to Form8, in that order.
void Forms_UnloadAll();

#pragma once
// How the program is put together: the fonts, the accessibility of its
// windows, how each screen is made, and which command each item of the
// shared menu runs.
struct SharedMenu;

// Before the application is made, on a Wayland desktop, unless the player
// chose a platform (QT_QPA_PLATFORM): natively on Wayland where the
// compositor reports its frames, so that each number shows on the frame
// nearest its deadline, else through XWayland where there is one (the
// game's screens are placed, and only an X11 client can place its own
// windows). One file per platform (platform_wayland.cpp,
// platform_other.cpp). Returns the platform it asked for, or nothing.
const char* App_ChoosePlatform();
// After the application is made, in the program: on X11, a close request
// sent to one of Qt's hidden windows of the program (the one named
// "Kelvora") reaches the screen the player sees. One file per platform
// (closerequest_xcb.cpp, closerequest_other.cpp).
void App_AnswerCloseRequests();
// The application's id: the name of its desktop entry, its icon and its
// metainfo, without their extensions.
const char* App_Id();
// What the program sets up before its first screen: its icon, App_Setup,
// and Qt's own texts in Japanese (main, and the benchmark).
void App_Prepare();
// Once, before the first screen is loaded (main, every test program, and
// the build's drawing of the screens' pictures): the program's name and
// desktop entry, the style, the fonts, the accessibility of the windows and
// how each screen is made.
void App_Setup();
// Tells the screen registry how each of the eight screens is made.
void App_DefineScreens();
// Connects the shared menu's items, all but the exit item, to their commands.
void Menu_Wire(SharedMenu& menu);

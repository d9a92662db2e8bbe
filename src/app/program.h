#pragma once
// How the program is put together: the fonts, the accessibility of its
// windows, how each screen is made, and which command each item of the
// shared menu runs.
struct SharedMenu;

// What the program sets up before its first screen: its name and icon,
// App_Setup, and Qt's own texts in Japanese (main, and the benchmark).
void App_Prepare();
// Once, before the first screen is loaded (main, every test program, and
// the build's drawing of the screens' pictures): the style, the fonts, the
// accessibility of the windows and how each screen is made.
void App_Setup();
// Tells the screen registry how each of the eight screens is made.
void App_DefineScreens();
// Connects the shared menu's items, all but the exit item, to their commands.
void Menu_Wire(SharedMenu& menu);

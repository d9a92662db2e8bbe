#pragma once
// Leaving the program: offer to save changed settings, then unload every
// screen; the program ends when none is left. Every way out (EXIT, the exit
// menu item, a main screen's close box) comes here.
void App_End();

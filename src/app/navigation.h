#pragma once
// Leaving the program: offer to save changed settings, then unload every
// screen; the program ends when none is left.
void App_End();

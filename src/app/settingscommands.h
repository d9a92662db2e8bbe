#pragma once
// The commands of the settings menu. They change the settings in memory,
// mark them as changed and show the change on the active screen; the file
// is written only when the player agrees at exit. Each first makes sure the
// settings file exists. None assumes that no round is running: a challenge
// round started with NEXT leaves the menu open, and a change shows from the
// round's next tick.
void Color_Plus();
void Color_Minus();
void Color_Back();
void Max_Toggle();
void Sound_Toggle();
void Config_Reset();

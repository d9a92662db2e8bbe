#pragma once
// The full-screen display, as the round draws on it (its NumberDisplay
// part) and as the presenter hands its drawing to the window system: the
// window Form7, reached under the same names, whether or not it is open.
#include "rules/round.h"

class QWindow;

class FullScreenDisplay : public NumberDisplay {
public:
    // While held, what the round draws stays off the screen until
    // Display_Present; released, it shows as it is drawn. A window made
    // during a hold is held from the start.
    virtual void Display_Hold(bool hold) = 0;
    // Gets the hand-over of what was drawn ready, ahead of the deadline.
    virtual void Display_Ready() = 0;
    // Hands what was drawn to the window system now.
    virtual void Display_Present() = 0;
    // Whether the window is open and on screen.
    virtual bool Display_Showing() const = 0;
    // Its window in the window system, while it is open (for the frame
    // clock, which watches what is handed over there).
    virtual QWindow* Display_Window() const = 0;
};

FullScreenDisplay& FullDisplay();

#pragma once
// The full-screen number display as a round uses it: clear (the first clear
// of a round creates the window), show without blocking, draw MaxText, close.
class NumberDisplay {
public:
    virtual ~NumberDisplay() = default;
    virtual void Display_Clear() = 0;
    virtual void Display_Show() = 0;
    virtual void Display_Catch() = 0;
    // Closing a display that is not open does nothing.
    virtual void Display_Close() = 0;
};

// The program's own display, the full-screen window Form7.
NumberDisplay& FullDisplay();

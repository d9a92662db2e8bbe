#include "display/fulldisplay.h"

#include "display/form7.h"

#include <QWindow>

namespace {

// The full-screen display as the round and the presenter reach it: the
// screen Form7 under the same names, made by the first clear of a round
// (or as the round's timer starts) and destroyed when the round closes it.
// A hold asked for while no window is open holds the window made next.
class OnForm7 : public FullScreenDisplay {
public:
    void Display_Clear() override { window()->Display_Clear(); }
    void Display_Show() override { window()->Display_Show(); }
    void Display_Catch() override { window()->catch_(); }
    void Display_Close() override { Screen_Unload<Form7>(); }
    void Display_Prepare() override
    {
        // Made, loaded and given its native window now; shown by the first tick.
        window()->winId();
    }

    void Display_Hold(bool hold) override
    {
        held = hold;
        if (Form7* f = Screen_Find<Form7>())
            f->Display_Hold(hold);
    }
    void Display_Ready() override
    {
        if (Form7* f = Screen_Find<Form7>())
            f->Display_Ready();
    }
    void Display_Present() override
    {
        if (Form7* f = Screen_Find<Form7>(); f && f->isVisible())
            f->Display_Present();
    }
    bool Display_Showing() const override
    {
        const Form7* f = Screen_Find<Form7>();
        return f && f->isVisible();
    }
    QWindow* Display_Window() const override
    {
        const Form7* f = Screen_Find<Form7>();
        return f ? f->windowHandle() : nullptr;
    }

private:
    Form7* window() const
    {
        Form7* f = Screen_Get<Form7>();
        f->Display_Hold(held);
        return f;
    }

    bool held = false;
};

} // namespace

FullScreenDisplay& FullDisplay()
{
    static OnForm7 display;
    return display;
}

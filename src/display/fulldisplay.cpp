#include "display/fulldisplay.h"

#include "display/form7.h"

namespace {

// The window is created by the first clear of a round (or as the round's
// timer starts) and destroyed when the round closes it.
class Form7Display : public FullScreenDisplay {
public:
    void Display_Clear() override { window()->Cls(); }
    void Display_Show() override { window()->ShowFull(); }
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
            f->Hold(hold);
    }
    void Display_Ready() override
    {
        if (Form7* f = Screen_Find<Form7>())
            f->Present_Prepare();
    }
    void Display_Present() override
    {
        if (Form7* f = Screen_Find<Form7>(); f && f->isVisible())
            f->Present();
    }
    bool Display_Showing() const override
    {
        const Form7* f = Screen_Find<Form7>();
        return f && f->isVisible();
    }

private:
    Form7* window() const
    {
        Form7* f = Screen_Get<Form7>();
        f->Hold(held);
        return f;
    }

    bool held = false;
};

} // namespace

FullScreenDisplay& FullDisplay()
{
    static Form7Display display;
    return display;
}

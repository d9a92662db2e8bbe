#include "display/fulldisplay.h"

#include "display/form7.h"

namespace {

// The round's view of the display: the window is created by the first clear
// of a round and destroyed when the round closes it.
class Form7Display : public NumberDisplay {
public:
    void Display_Clear() override { Screen_Get<Form7>()->Cls(); }
    void Display_Show() override { Screen_Get<Form7>()->ShowFull(); }
    void Display_Catch() override { Screen_Get<Form7>()->catch_(); }
    void Display_Close() override { Screen_Unload<Form7>(); }
    void Display_Prepare() override
    {
        // Made, loaded and given its native window now; shown by the first tick.
        Screen_Get<Form7>()->winId();
    }
};

} // namespace

NumberDisplay& FullDisplay()
{
    static Form7Display display;
    return display;
}

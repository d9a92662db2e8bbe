// The flash timer's wake-up where the platform offers nothing finer than
// Qt's own precise timer.
#include "display/wakeup.h"

WakeUp* WakeUp_Make(QObject* parent)
{
    return WakeUp_Precise(parent);
}

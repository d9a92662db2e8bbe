/*
 * Keeps one process-wide flag, false at start; setting it notifies nobody.
 */
#include "display/frameclock.h"

namespace {

bool aimOff = false;

} // namespace

void FrameClock_AimOff(bool off)
{
    aimOff = off;
}

bool FrameClock_AimingOff()
{
    return aimOff;
}

/*
 * Asks about saving first, since unloading the last screen queues the quit.
 */
#include "app/navigation.h"

#include "app/screens.h"
#include "settings/config.h"

void App_End()
{
    Config_AskSave();
    Forms_UnloadAll();
}

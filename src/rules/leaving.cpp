/*
 * The save question comes first, while the screens still exist.
 */
#include "rules/leaving.h"

#include "core/screens.h"
#include "rules/config.h"

void App_End()
{
    Config_AskSave();
    Forms_UnloadAll();
}

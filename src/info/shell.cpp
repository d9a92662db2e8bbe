#include "info/shell.h"

#include "core/desktop.h"
#include "core/module1.h"

void Shell_Open(const QString& target)
{
    Desktop_Current().Shell_Open(target, Module1::AppDir());
}

void ReadMe_Open()
{
    // From the read-me's own folder, which is the application folder but
    // in the system layout.
    Desktop_Current().Shell_Open(QStringLiteral("READ ME.txt"), Module1::ReadMeDir());
}

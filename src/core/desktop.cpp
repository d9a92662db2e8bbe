/*
 * Keeps one process-wide pointer to the desktop in use and routes the message helpers through it,
 * so Desktop_Install has to come before them.
 */
#include "core/desktop.h"

namespace {
Desktop* current = nullptr;
}

Desktop& Desktop_Current()
{
    Q_ASSERT_X(current, "Desktop_Current", "no desktop installed");
    return *current;
}

void Desktop_Install(Desktop* desktop)
{
    // Only the pointer is kept and nothing here deletes it.
    current = desktop;
}

void Msg_Show(const QString& text, const QString& title)
{
    Desktop_Current().Message(text, title, Desktop::Buttons::OK, Desktop::Tone::Info);
}

void Msg_Fail(const QString& text, const QString& title)
{
    Desktop_Current().Message(text, title, Desktop::Buttons::OK, Desktop::Tone::Warning);
}

bool Msg_Ask(const QString& text, const QString& title)
{
    return Desktop_Current().Message(text, title, Desktop::Buttons::YesNo, Desktop::Tone::Question)
        == Desktop::Reply::Yes;
}

#include "app/program.h"

// Only X11 has windows of Qt's own that a close request can reach.
void App_AnswerCloseRequests() {}

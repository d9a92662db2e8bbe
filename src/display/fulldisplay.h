#pragma once
// The program's own number display for a round: the full-screen window Form7.
#include "rules/round.h"

NumberDisplay& FullDisplay();

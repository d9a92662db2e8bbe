#pragma once
// Which pictures the build stores: every picture a screen asks for as it is
// made and as its buttons paint, and the program's icon in each size.
#include "core/stored.h"

#include <vector>

// The recipes of every picture the program shows ahead of any setting: each
// screen made once (and destroyed), and the program's icon in each size.
// The screens are made through the registry (core/screens.h), so every one
// of them must have been defined first (by the top of the program, in
// App_DefineScreens).
std::vector<ArtRecipe> Art_RecordScreens();

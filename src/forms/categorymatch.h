#pragma once
// Proposing, for each of the 143 categories, the option of the engine's own list that fits.

#include "forms/formproposal.h"

// Fills `proposals` from the options of a select, or the radios named like the control at
// `control`: the option whose text best matches each category name ("Business =>
// Finance" fits "Finance" under "Business", "Business > Finance" or a top-level
// "Finance"). Placeholders ("-- Select --") and disabled options are never proposed.
void proposeCategories(const PageForm& form, int control,
                       std::array<CategoryProposal, Categories::Count>& proposals);

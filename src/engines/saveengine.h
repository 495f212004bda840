#pragma once
// Save Engine: the editor written to its definition file, its name entered in the catalogue.

class Tmain;
// Save Engine: writes the editor to its definition file and the catalogue.
// Throws UserError with the message to show when the save cannot be done.
void saveEngine(Tmain& window);

// The product description that the bulletin layer compares product headers
// with. Nothing in the program writes it, so every field stays 0.
#include "bulletins.h"

PDB pdb{};

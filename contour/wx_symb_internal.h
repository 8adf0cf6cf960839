// Test support for the weather symbols: the parsed drawings the module hands
// to the kernel, and its reset.
#ifndef ZOR_WX_SYMB_INTERNAL_H
#define ZOR_WX_SYMB_INTERNAL_H

#include <string>
#include <vector>

#include "graphics.h"

// One stroke: a filled polygon or a polyline through its points.
struct WX_stroke {
    bool fill;
    std::vector<Gpt> pts;
};

// The symbol that WX_symb would draw for `str`, in the unit box: its key
// and its strokes. 1 when a drawable symbol matches; 0 otherwise (as
// WX_symb, opening the default file when none is open).
int wx_symb_lookup(const char* str, std::string* key, std::vector<WX_stroke>* strokes);

// The keys of the open symbol file's index in file order (the default file
// is opened and the index built as WX_symb would).
std::vector<std::string> wx_symb_keys();

// The strokes of the sky-cover circle, in the order WX_cloud draws them.
std::vector<WX_stroke> wx_cloud_strokes(float x_center, float y_center, float rad, char cover);

// Closes the symbol file and forgets its index.
void wx_symb_reset_module();

#endif

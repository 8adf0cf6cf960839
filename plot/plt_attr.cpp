// The format words that the plot kinds share for their common settings.
#include "plot/plt_attr.h"

#include <cstdlib>

#include "foundation/zstring.h"

// Stores the number of a word such as "in=2.5" in its field and returns true; other words and null
// leave attr alone and return false.
bool PLT_attr_word(PLT_attribs* attr, const char* word) {
    if (attr == nullptr || word == nullptr) return false;
    float* field = nullptr;
    if (strnicmp(word, "in=", 3) == 0)
        field = &attr->intrvl;
    else if (strnicmp(word, "cb=", 3) == 0)
        field = &attr->base;
    else if (strnicmp(word, "mn=", 3) == 0)
        field = &attr->min;
    else if (strnicmp(word, "mx=", 3) == 0)
        field = &attr->max;
    else if (strnicmp(word, "sc=", 3) == 0)
        field = &attr->scale;
    // From here the prefix alone counts: "in=" without a number stores 0 and returns true.
    if (field == nullptr) return false;
    *field = static_cast<float>(std::atof(word + 3));
    return true;
}

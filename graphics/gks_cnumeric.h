// Numbers written to and read from device files in the "C" form, whatever
// locale the program runs in: a decimal comma would break PostScript,
// HP-GL/2 commands and the metafile's "x,y" points.
#ifndef ZOR_GKS_CNUMERIC_H
#define ZOR_GKS_CNUMERIC_H

#include <clocale>
#include <locale.h>

namespace zor_gks {

inline locale_t c_numeric() {
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    return loc;
}

// Switches the thread to the "C" number form while it lives.
class CNumeric {
public:
    CNumeric() {
        locale_t loc = c_numeric();
        if (loc != (locale_t)0) old_ = uselocale(loc);
    }
    ~CNumeric() {
        if (old_ != (locale_t)0) uselocale(old_);
    }
    CNumeric(const CNumeric&) = delete;
    CNumeric& operator=(const CNumeric&) = delete;

private:
    locale_t old_ = (locale_t)0;
};

}  // namespace zor_gks

#endif

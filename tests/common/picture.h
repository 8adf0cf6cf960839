// Pictures read back for checking: an image converted by an outside tool
// into a binary PPM, held as rows of red, green and blue bytes.
#ifndef ZOR_TESTS_COMMON_PICTURE_H
#define ZOR_TESTS_COMMON_PICTURE_H

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_util.h"

namespace zor_test {

// A picture read back from an image file: w x h pixels of red, green, blue.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
    // Index of the colour at (x, y) in `cols` (r, g, b each 0 or 255), -1 for
    // any other colour.
    int colour(int x, int y, const std::vector<std::array<int, 3>>& cols) const {
        const unsigned char* p = at(x, y);
        for (size_t k = 0; k < cols.size(); k++)
            if (p[0] == cols[k][0] && p[1] == cols[k][1] && p[2] == cols[k][2]) return static_cast<int>(k);
        return -1;
    }
};

// Runs a shell command that writes a binary PPM ("P6") on standard output.
inline bool read_ppm(const std::string& cmd, Picture* pic) {
    std::string out;
    if (run_command(cmd, &out) != 0) return false;
    // The magic and three numbers, each after blanks or "#" comment lines.
    size_t pos = 2;
    int num[3];
    if (out.compare(0, 2, "P6") != 0) return false;
    for (int& v : num) {
        while (pos < out.size() && (std::isspace(static_cast<unsigned char>(out[pos])) || out[pos] == '#')) {
            if (out[pos] == '#') pos = out.find('\n', pos);
            if (pos == std::string::npos) return false;
            pos++;
        }
        char* end = nullptr;
        v = static_cast<int>(std::strtol(out.c_str() + pos, &end, 10));
        pos = static_cast<size_t>(end - out.c_str());
    }
    pic->w = num[0];
    pic->h = num[1];
    size_t n = static_cast<size_t>(pic->w) * pic->h * 3;
    if (num[2] != 255 || out.size() < pos + 1 + n) return false;
    pic->rgb.assign(out.begin() + pos + 1, out.begin() + pos + 1 + n);
    return true;
}

}  // namespace zor_test

#endif

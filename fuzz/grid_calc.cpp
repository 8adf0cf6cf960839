// The grid calculator's request parser: the words of a calculator command
// (file words with requests, operators, functions, units, domains, points
// and result names), run over two small grid files, as grd_math runs them.
//
// Input: the words, separated by blanks or line ends. A word naming a
// folder ("/", a leading "~") is made a plain name, and the private folder
// is the working folder, so that every file the command names lies in it;
// the files are "a.zor" (two grids) and "b.zor" (one grid).
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "fuzz/readers.h"
#include "grid/grd_command.h"
#include "grid/grd_model.h"

namespace {

constexpr size_t kMaxWords = 40;

const char kGridA[] =
    "ZORGRID\n12Z 15 JAN 24\n2-500 MB Height (m)\n1 2 7 2 100 500 0 7:m\n"
    "LL 40.000000 -100.000000 2.500000 2.500000 3 2\n"
    "5.52e+03\n5.53e+03\n5.54e+03\n5.51e+03\n-9.999e+03\n5.50e+03\n"
    "12Z 15 JAN 24\n2-500 MB Temperature (K)\n1 2 7 2 100 500 0 11:K\n"
    "LL 40.000000 -100.000000 2.500000 2.500000 3 2\n"
    "2.60e+02\n2.61e+02\n2.62e+02\n2.63e+02\n2.64e+02\n2.65e+02\n";
const char kGridB[] =
    "ZORGRID\n12Z 15 JAN 24\n2-500 MB Temperature (K)\n1 2 7 2 100 500 0 11:K\n"
    "LL 40.000000 -100.000000 2.500000 2.500000 3 2\n"
    "2.70e+02\n2.71e+02\n2.72e+02\n2.73e+02\n2.74e+02\n2.75e+02\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    // In the data folders' folder, which grid_path names.
    fz::put("d/a.zor", kGridA);
    fz::put("d/b.zor", kGridB);
    // The lookup folder inside the work folder, for templates that join
    // text to its name ("%Fx").
    fz::lookup_file("grid_calc.txt", "");
    std::vector<std::string> words;
    std::string w;
    for (size_t i = 0; i <= size && words.size() < kMaxWords; i++) {
        const char c = i < size ? (char)data[i] : ' ';
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            if (!w.empty()) words.push_back(w);
            w.clear();
            continue;
        }
        w += c == '/' ? '_' : c;
    }
    // A leading "~" makes a word a path from the home folder; names from
    // the working folder are in the private one.
    for (std::string& s : words)
        if (s[0] == '~') s[0] = '_';
    if (words.empty()) return 0;
    std::vector<const char*> argv;
    for (const std::string& s : words) argv.push_back(s.c_str());
    fz::InFolder here;
    GRD_in_file();
    GRD_math_command((int)argv.size(), argv.data());
    return 0;
}

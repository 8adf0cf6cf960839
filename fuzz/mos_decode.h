// The MOS decoders as the program drives them, for the bulletin targets:
// every station of a bulletin file decoded in turn, each report reduced to
// its id and the list of its values so that two decodes compare.
#ifndef ZOR_FUZZ_MOS_DECODE_H
#define ZOR_FUZZ_MOS_DECODE_H

#include <string>
#include <vector>

#include "bulletins/mos_model.h"

namespace fz {

struct Station {
    std::string id;
    int model = 0, num = 0;   // the surface report's model code and column count
    std::vector<int> values;  // every value slot of the report, in its order
    bool operator==(const Station&) const = default;
};

// The most stations one decode takes: enough for every real collective's
// few thousand, a bound on a hostile file's.
constexpr int kMaxStations = 4000;

// The models in the table's order; model(k) wraps k around.
const MOS_model& model(unsigned k);

// Every station of the bulletin file `name` (as given to the file opener:
// a path, or "-" for the standard input) decoded with model m.
std::vector<Station> decode(const MOS_model& m, const char* name);

// The station `id` by the single-station lookup; false when not found.
bool lookup(const MOS_model& m, const char* id, Station* out);

// Text of a decode for messages: the first station that differs.
std::string first_difference(const std::vector<Station>& a, const std::vector<Station>& b);

}  // namespace fz

#endif

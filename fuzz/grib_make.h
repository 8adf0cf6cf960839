// Small intact GRIB products of known identity and values: the product
// the GRIB target appends behind the fuzzed bytes, and seeds.
#ifndef ZOR_FUZZ_GRIB_MAKE_H
#define ZOR_FUZZ_GRIB_MAKE_H

#include <string>
#include <vector>

namespace fz {

// A 4 by 3 latitude/longitude grid (32N to 30N, 100W to 97W, one degree),
// temperature (edition 1: parameter 11; edition 2: discipline 0, category
// 0, number 0) at 500 hPa, analysis of 10 December 2026 00 UTC, simple
// packing in 8 bits: the values below, first row the northern one.
std::string grib_product(int edition);
std::vector<float> grib_values();

}  // namespace fz

#endif

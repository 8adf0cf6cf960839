// The folder of the real data that may lie beside the project (bulletins,
// GRIB files, soundings, map outlines). Tests that read it skip with a
// message where it is absent.
#ifndef ZOR_TESTS_COMMON_REALDATA_H
#define ZOR_TESTS_COMMON_REALDATA_H

#include <stdlib.h>

#include <string>

namespace zor_test {

// ZOR_REALDATA of the environment when it is set, else the folder beside
// the source tree. An empty ZOR_REALDATA means that there is no real data:
// the name returned then never exists ("/dev/null" is no folder).
inline std::string realdata() {
    const char* dir = getenv("ZOR_REALDATA");
    if (dir == nullptr) return ZOR_REALDATA_DIR;
    if (*dir == '\0') return "/dev/null/no-realdata";
    return dir;
}

}  // namespace zor_test

#endif

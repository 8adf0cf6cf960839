// Fixture of the grid tests: every module they use back to its start, a
// scratch directory, the project's lookup files as file_path, and helpers
// that write files and build small grids.
#ifndef ZOR_TESTS_COMMON_GRID_FIXTURE_H
#define ZOR_TESTS_COMMON_GRID_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/files_internal.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "foundation/unittool_internal.h"
#include "grid.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/maptran_internal.h"
#include "map/region.h"
#include "map/region_internal.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"

namespace zor_test {

inline void reset_all_modules() {
    ZOR_reset_all();
    FLAG_reset(-9999);
}

class GridTest : public testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        reset_all_modules();
        dir = make_temp_dir("zor_grid_");
        ASSERT_FALSE(dir.empty());
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    }
    void TearDown() override {
        reset_all_modules();
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string put(const std::string& name, const std::string& text) const {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // A grid of nx by ny points on a latitude/longitude domain centred at
    // 40N 100W with the given values (missing ones -9999).
    static GRD_report make_grid(int nx, int ny, const std::vector<float>& values, float dx = 2.5f) {
        GRD_report g{};
        GRD_init(&g);
        DOM_init(&g.domain);
        g.source = 1;
        g.version = 2;
        g.model = 7;
        g.type = 2;
        g.ltype = 100;
        g.level = 500;
        g.time = 0;
        g.var = 7;
        std::strcpy(g.units, "m");
        std::strcpy(g.datim, "12Z 15 JAN 24");
        std::strcpy(g.info, "500 MB Height (m)");
        g.domain.proj = 2;
        g.domain.clat = 40;
        g.domain.clon = -100;
        g.domain.plon = -100;
        g.domain.dx = g.domain.dy = dx;
        g.domain.nx = nx;
        g.domain.ny = ny;
        g.grid = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
        std::memcpy(g.grid, values.data(), values.size() * sizeof(float));
        return g;
    }

    // Writes grids as a file of the given type; true when every step worked.
    static bool write_file(const std::string& name, std::vector<GRD_report*> grids, int type) {
        int t = type;
        int fd = GRD_open(name.c_str(), 1, &t);
        if (fd < 0) return false;
        GRD_info info{};
        bool ok = GRD_putinfo(fd, &info) == 0;
        for (GRD_report* g : grids) {
            int k = 0;
            ok = ok && GRD_write(fd, g, 0, &k) == 0;
        }
        GRD_close(fd);
        return ok;
    }
};

// A record that holds nothing yet.
inline GRD_report empty_grid() {
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);
    return g;
}

}  // namespace zor_test

#endif

// Analyses station values onto a grid and prints the grids.
//
//   obj_grid [-o object_param] [-p plot_param] [-f filter] [-r radius]
//            [-n passes] [-c convergence] [-m min_sta] [-v] nx ny dx dy
//
// Standard input holds one station a line: "column,row,value[,value...]"
// with the column from the left and the row from the top of the grid (they
// may lie outside it); each value column is one field, analysed into grid
// slot 0, 1, ... Values may be -9999, "nan" or "inf". Blank lines and
// lines starting with '#' are skipped. The mesh is a latitude/longitude
// domain whose top left point lies at 0N 0E, so that grid positions are
// plain arithmetic (and exact for spacings that are powers of two).
// -v shows the pass and error messages and the parameter table.
//
// Prints the analysis messages, then for every field a line "field F nx ny"
// and ny rows of nx values. Exit status 0, 1 when the analysis fails, 2 for
// a usage or input error.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/object.h"
#include "tool_usage.h"

namespace {

const char kUsage[] =
    "usage: obj_grid [-o object_param] [-p plot_param] [-f filter] [-r radius] [-n passes]\n"
    "                [-c convergence] [-m min_sta] [-v] nx ny dx dy < stations\n";

int usage() { return tool::usage(kUsage, false); }

bool number(const char* s, double* v) {
    char* end = nullptr;
    errno = 0;
    *v = std::strtod(s, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) end++;
    return end != s && end != nullptr && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    FLAG_reset(-9999);
    std::vector<const char*> pos;
    bool verbose = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const bool has = i + 1 < argc;
        if (std::strcmp(a, "-v") == 0) {
            verbose = true;
        } else if (std::strcmp(a, "-o") == 0 && has) {
            RES_put("object_param", argv[++i]);
        } else if (std::strcmp(a, "-p") == 0 && has) {
            RES_put("plot_param", argv[++i]);
        } else if (std::strcmp(a, "-f") == 0 && has) {
            OBJ_set_filter((float)std::atof(argv[++i]));
        } else if (std::strcmp(a, "-r") == 0 && has) {
            OBJ_set_rad_inf((float)std::atof(argv[++i]));
        } else if (std::strcmp(a, "-n") == 0 && has) {
            OBJ_set_num_pass(std::atoi(argv[++i]));
        } else if (std::strcmp(a, "-c") == 0 && has) {
            OBJ_set_converg((float)std::atof(argv[++i]));
        } else if (std::strcmp(a, "-m") == 0 && has) {
            OBJ_set_min_sta(std::atoi(argv[++i]));
        } else if (tool::asks_help(a)) {
            return tool::usage(kUsage, true);
        } else if (a[0] == '-' && a[1] != '\0' && !std::isdigit((unsigned char)a[1]) && a[1] != '.') {
            return usage();
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 4) return usage();
    double m[4];
    for (int k = 0; k < 4; k++)
        if (!number(pos[(size_t)k], &m[k])) return usage();
    if (verbose) MESS_set_str("out4");

    // The stations.
    std::vector<float> x, y;
    std::vector<std::vector<float>> vals;
    char line[4096];
    int lineno = 0;
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        lineno++;
        std::string text(line);
        if (text.find_first_not_of(" \t\r\n") == std::string::npos || text[0] == '#') continue;
        std::vector<double> cols;
        size_t at = 0;
        for (;;) {
            size_t comma = text.find(',', at);
            std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            double v;
            if (!number(item.c_str(), &v)) {
                std::fprintf(stderr, "obj_grid: line %d: not a number: %s\n", lineno, item.c_str());
                return 2;
            }
            cols.push_back(v);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (cols.size() < 3 || (!vals.empty() && cols.size() - 2 != vals.size())) {
            std::fprintf(stderr, "obj_grid: line %d: expected column, row and %s values\n", lineno,
                         vals.empty() ? "one or more" : std::to_string(vals.size()).c_str());
            return 2;
        }
        if (vals.empty()) vals.resize(cols.size() - 2);
        x.push_back((float)cols[0]);
        y.push_back((float)cols[1]);
        for (size_t f = 0; f + 2 < cols.size(); f++) vals[f].push_back((float)cols[f + 2]);
    }
    if (vals.empty()) vals.resize(1);
    for (auto& v : vals) v.reserve(1);  // a value array even without stations
    const int nf = (int)vals.size();
    if (nf > GRD_MAX_GRIDS) {
        std::fprintf(stderr, "obj_grid: at most %d value columns\n", GRD_MAX_GRIDS);
        return 2;
    }

    // The mesh, and every station's map position on it.
    Domain d;
    DOM_init(&d);
    d.proj = PROJ_LATLON;
    d.nx = (int)m[0];
    d.ny = (int)m[1];
    d.dx = (float)m[2];
    d.dy = (float)m[3];
    d.plon = 0;
    d.clon = (float)(m[2] * (d.nx - 1) / 2);
    d.clat = (float)(-m[3] * (d.ny - 1) / 2);
    GRD_report* grids = GRD_get_grids();
    for (int f = 0; f < nf; f++) {
        GRD_set_grid_domain(f, &d);
        if (d.nx > 0 && d.ny > 0) GRD_alloc(&grids[f]);
    }
    MAP_domain(&d);
    for (size_t s = 0; s < x.size(); s++) {
        float px, py;
        MAP_grid_tran(x[s], y[s], &px, &py);
        x[s] = px;
        y[s] = py;
    }
    std::vector<float*> z((size_t)nf);
    for (int f = 0; f < nf; f++) z[(size_t)f] = vals[(size_t)f].data();
    std::fflush(stdout);
    const int r = OBJ_analyze(x.data(), y.data(), z.data(), (int)x.size(), nf, grids);
    if (r != 0) return 1;
    for (int f = 0; f < nf; f++) {
        const GRD_report& g = grids[f];
        std::printf("field %d %d %d\n", f + 1, g.domain.nx, g.domain.ny);
        for (int j = 0; j < g.domain.ny; j++)
            for (int i = 0; i < g.domain.nx; i++)
                std::printf("%.9g%c", (double)g.grid[(size_t)j * g.domain.nx + i], i + 1 < g.domain.nx ? ' ' : '\n');
    }
    return 0;
}

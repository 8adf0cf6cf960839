// Grid input set-up from the resources and the model table "model.lup",
// and the mosaic geometry that joins piece grids into one grid.
#include "grid/grd_model.h"
#include "grid/grd_model_internal.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/grid_kind.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "grid/grd_tool.h"
#include "variables/var_tool.h"

namespace {

const char* const MODEL_FILE = "model.lup";
// Longest model word and piece name kept (the fields hold one more byte).
const size_t NAME_MAX_LEN = GRD_PIECE_NAME_LEN - 1;

GRD_piece_spec pieces[GRD_MAX_PIECES];
int nspec = 0;
int pieces_x = 1;
int pieces_y = 1;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr && f != stdin) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Models without an entry in the model table: input data kind (flag 4)
// and naming convention.
struct ModelName {
    const char* model;
    int kind;
    const char* convention;
};
const ModelName MODEL_NAMES[] = {
    {"ngm", 2, "grib_ngm"},     {"ngme", 2, "grib_ngme"}, {"eta", 3, "grib_eta"},     {"ruc", 4, "grib_ruc"},
    {"lfm", 1, "grib_lfm"},     {"avn", 15, "grib_avn"},  {"mrf", 15, "grib_mrf"},     {"ecmwf", 20, "grib_ecmwf"},
    {"sww", 31, "grib_sww"},    {"sst", 32, "grib_sst"},  {"sca", 33, "grib_sca"},
};

// The next whitespace-separated word of the model table; a word that
// begins with '#' skips the rest of its line. False at the end.
bool next_word(FILE* f, std::string& word) {
    word.clear();
    int c;
    for (;;) {
        while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
        }
        if (c == EOF) return false;
        if (c != '#') break;
        while ((c = std::fgetc(f)) != EOF && c != '\n' && c != '\r') {
        }
    }
    do {
        word += static_cast<char>(c);
    } while ((c = std::fgetc(f)) != EOF && !std::isspace(c));
    return true;
}

// text bounded to the table's name length, with a warning when cut.
std::string bounded(const std::string& text, const char* what) {
    if (text.size() <= NAME_MAX_LEN) return text;
    MESS_print(M_WARN, "GRD_in_file: %s longer than %d characters, cut: %s\n", what, (int)NAME_MAX_LEN, text.c_str());
    return text.substr(0, NAME_MAX_LEN);
}

void set_model(std::string& model, const std::string& word) {
    model = bounded(word, "Model name");
    VAR_set_model_str(model.c_str());
}

// Fills the piece table from a model entry's size and piece list.
void take_entry(const std::string& size, const std::string& list, int def_type) {
    int nx = 1, ny = 1;
    if (std::sscanf(size.c_str(), "%dx%d", &nx, &ny) != 2 || nx < 1 || ny < 1) nx = ny = 1;
    pieces_x = nx;
    pieces_y = ny;
    int argc = 0;
    char** argv = nullptr;
    parse_string(list.c_str(), ',', &argc, &argv);
    if (argc > GRD_MAX_PIECES)
        MESS_print(M_WARN, "GRD_in_file: More than %d pieces, the rest ignored: %s\n", GRD_MAX_PIECES, list.c_str());
    int count = 0, x = 0, y = 0;
    for (int i = 0; i < argc && count < GRD_MAX_PIECES; i++) {
        std::string name = argv[i] != nullptr ? argv[i] : "";
        int type = def_type;
        const size_t hash = name.find('#');
        if (hash != std::string::npos) {
            type = std::atoi(name.c_str() + hash + 1);
            name.erase(hash);
        }
        GRD_piece_spec& p = pieces[count++];
        p.x = x;
        p.y = y;
        p.type = type;
        zor_strlcpy(p.name, bounded(name, "Piece name").c_str(), sizeof p.name);
        if (++x >= nx) {
            x = 0;
            y++;
        }
    }
    free_parsed_array(argc, argv);
    nspec = count;
    if (count > 0) FILE_set_name(pieces[0].name);
}

// Walks the model table for model's entry; true when it was found.
bool find_entry(FILE* f, const std::string& model, int def_type) {
    std::string word, size, list;
    while (next_word(f, word)) {
        if (stricmp(word.c_str(), model.c_str()) == 0) {
            // An entry cut short by the end of the file still counts.
            if (next_word(f, size)) next_word(f, list);
            take_entry(size, list, def_type);
            return true;
        }
        next_word(f, size);
        next_word(f, list);
    }
    return false;
}

void select_by_name(const std::string& model) {
    for (const ModelName& m : MODEL_NAMES)
        if (stricmp(m.model, model.c_str()) == 0) {
            FLAG_set(FL_in_kind, m.kind);
            FILE_set_name(m.convention);
            return;
        }
    FILE_set_name(("grib_" + model).c_str());
}

bool has_values(const GRD_report* g) {
    return g != nullptr && g->grid != nullptr && g->domain.nx > 0 && g->domain.ny > 0;
}

}  // namespace

void GRD_model_reset_module() {
    std::memset(pieces, 0, sizeof pieces);
    nspec = 0;
    pieces_x = pieces_y = 1;
}
ZOR_RESET_REGISTER(612, GRD_model_reset_module)

int GRD_piece_count() { return nspec; }

const GRD_piece_spec* GRD_piece_get(int ind) { return ind >= 0 && ind < GRD_MAX_PIECES ? &pieces[ind] : nullptr; }

void GRD_piece_size(int* nx, int* ny) {
    if (nx != nullptr) *nx = pieces_x;
    if (ny != nullptr) *ny = pieces_y;
}

int GRD_in_file() {
    std::string model;
    set_model(model, "ngm");

    char name[FILE_NAME_LEN] = "";
    FilePtr table;
    if (FILE_add_path(RES_get("file_path"), MODEL_FILE, name) != nullptr) table.reset(FILE_open(name, "r"));
    std::string word;
    if (table && next_word(table.get(), word)) set_model(model, word);
    if (table) std::rewind(table.get());

    int def_type = ZOR_MISS;
    RES_getval("grid_type", &def_type, CV_int);

    bool found = false;
    const char* res_model = RES_get("model");
    if (res_model != nullptr && res_model[0] != '\0') {
        set_model(model, res_model);
        nspec = 0;
        pieces_x = pieces_y = 1;
        if (table) found = find_entry(table.get(), model, def_type);
    }
    if (!found) select_by_name(model);

    int argc = 0;
    char** argv = nullptr;
    RES_getvals("in_file", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        if (w == nullptr || w[0] == '\0') continue;
        if (const GridKindWord* k = GRID_in_word(w, false)) {
            GRID_set_in_kind(k->in);
        } else {
            FILE_set_name(w);
            zor_strlcpy(pieces[0].name, bounded(w, "Piece name").c_str(), sizeof pieces[0].name);
        }
    }
    free_parsed_array(argc, argv);

    argc = 0;
    argv = nullptr;
    RES_getvals("input", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        if (w == nullptr) continue;
        if (const GridKindWord* k = GRID_in_word(w, true)) GRID_set_in_kind(k->in);
    }
    free_parsed_array(argc, argv);

    // A bare number is the index of the grid in the file, as "#" and the
    // number would be: taken as a request string it would be ignored.
    const char* num = RES_get("grid_num");
    if (num != nullptr) {
        const bool digits = num[0] != '\0' && std::strspn(num, "0123456789") == std::strlen(num);
        FILE_set_ext_info(digits ? std::string("#").append(num).c_str() : num);
    }
    return 0;
}

int GRD_piece_setup(GRD_report* grid, int nx, int ny, GRD_report* igrid) {
    if (grid == nullptr) return -1;
    const Domain& piece = igrid != nullptr ? igrid->domain : grid->domain;
    const int nxp = piece.nx, nyp = piece.ny;
    const long long mx = (long long)nx * (nxp - 1) + 1, my = (long long)ny * (nyp - 1) + 1;
    if (nx < 1 || ny < 1 || nxp < 1 || nyp < 1 || mx > INT_MAX || my > INT_MAX) {
        MESS_print(M_WARN, "GRD_piece_setup: Invalid mosaic of %d x %d pieces of %d x %d points\n", nx, ny, nxp, nyp);
        if (igrid != nullptr && grid != igrid) {
            *grid = *igrid;
            grid->grid = nullptr;
            grid->source = 0;
        }
        return -1;
    }
    Domain d = piece;
    // Centre of the top-left piece's top row and left column, single
    // precision, then moved to the middle of the whole mosaic.
    const float top = d.clat + d.dy * (float)(nyp - 1) / 2;
    d.clat = top - d.dy * (float)ny * (float)(nyp - 1) / 2;
    const float left = d.clon - d.dx * (float)(nxp - 1) / 2;
    d.clon = d.dx * (float)nx * (float)(nxp - 1) / 2 + left;
    d.nx = (int)mx;
    d.ny = (int)my;
    if (igrid == nullptr) {
        grid->domain = d;
        return 0;
    }
    if (grid != igrid) *grid = *igrid;
    grid->domain = d;
    if (!GRD_alloc(grid)) {
        // Reported by the allocation; the mosaic holds no values.
        grid->grid = nullptr;
        grid->source = 0;
        return -1;
    }
    const size_t n = (size_t)d.nx * (size_t)d.ny;
    for (size_t i = 0; i < n; i++) grid->grid[i] = ZOR_MISS_F;
    return 0;
}

int GRD_piece_grid(GRD_report* grid, int x, int y, GRD_report* igrid) {
    if (!has_values(grid) || !has_values(igrid) || x < 0 || y < 0) return -1;
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    const int nxp = igrid->domain.nx, nyp = igrid->domain.ny;
    if (nx < nxp || ny < nyp) return -1;
    const long long xo = (long long)x * (nxp - 1), yo = (long long)y * (nyp - 1);
    if (xo + nxp > nx || yo + nyp > ny) return -1;
    for (int j = 0; j < nyp; j++)
        std::memcpy(grid->grid + (size_t)(yo + j) * nx + xo, igrid->grid + (size_t)j * nxp, nxp * sizeof(float));
    return 0;
}

// Map lists: the items of the map background (map line files with their
// attributes, latitude/longitude lines, region blocks, size guards and pass
// prefixes), the default choice of map files and the map drawing step.
#include "foundation/start_path.h"
#include "plot/map.h"
#include "plot/map_internal.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_img.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "map/maptran_table.h"
#include "plot/plt_tool.h"

namespace {

// Longest map list, default attribute string and list-file word.
constexpr size_t LIST_LEN = 249;
constexpr size_t FORMAT_LEN = 39;
constexpr size_t WORD_LEN = 79;

ZOR_CONSTINIT std::string map_list;
bool default_chosen = false;
ZOR_CONSTINIT std::string def_format;
int fill_cont = 0;
int pass_mask = 7;
int region_state = 1;
// The station layer's drawer of raw station files, registered when the
// library starts (no reset forgets it).
int (*raw_file_drawer)(char* file, int label) = nullptr;
// The files already told of as not serving: a map is drawn several times
// a picture and again for every frame, and each file is told of once.
std::set<std::string> told;

// Tells of a file that does not serve, the first time only.
void tell_once(const char* what, const std::string& file, const char* why) {
    if (told.insert(std::string(what) + "\n" + file).second) MESS_print(M_WARN, "%s %s\n", what, why);
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool prefix(const char* s, const char* p) { return strnicmp(s, p, (int)std::strlen(p)) == 0; }

// A file under the resource file_path, opened as a file only; full gets
// the name tried.
FILE* open_data(const char* file, char* full) {
    full[0] = '\0';
    if (FILE_add_path(RES_get("file_path"), file, full) == nullptr) return nullptr;
    return FILE_open(full, "r");
}

// Line and text settings of the latitude/longitude lines: text height
// follows the plot's size on maps, a fixed one on diagrams.
void apply_lines(Gattribs& a) {
    GPH_line_attr(&a);
    GPH_text_attr(&a, MAP_proj_is_earth(MAP_get_proj()) ? 0.018f * MAP_get_vert() : 0.015f);
}

// Reads a number at *p; false (p unchanged) when there is none.
bool number(const char*& p, double* v) {
    char* end;
    double d = std::strtod(p, &end);
    if (end == p) return false;
    *v = d;
    p = end;
    return true;
}

enum class Guard { pass, fail, malformed };

// The size guards at the start of an item, in their fixed order; p moves
// past them.
Guard size_guards(const char*& p) {
    const double v = MAP_get_vert();
    bool ok = true;
    auto close = [&]() {
        if (*p != ':') return false;
        p++;
        return true;
    };
    auto guard = [&](const char* word, bool at_least, bool other) -> int {
        if (!prefix(p, word)) return 0;
        const char* q = p + std::strlen(word);
        double n, m;
        if (!number(q, &n)) return -1;
        p = q;
        if (at_least ? v < n : v > n) ok = false;
        if (other && *p == (at_least ? '<' : '>')) {
            q = p + 1;
            if (!number(q, &m)) return -1;
            p = q;
            if (at_least ? v > m : v < m) ok = false;
        }
        return close() ? 1 : -1;
    };
    const struct {
        const char* word;
        bool at_least;
        bool other;
    } order[] = {{"s+", true, false}, {">", true, true},  {"s-", false, false},
                 {"<", false, true},  {"s+", true, false}, {">", true, false}};
    for (const auto& g : order)
        if (guard(g.word, g.at_least, g.other) < 0) return Guard::malformed;
    return ok ? Guard::pass : Guard::fail;
}

// A region block: decides whether the items after it are drawn.
void region_block(const char* p) {
    if (region_state == 2) {
        region_state = -1;
        return;
    }
    if (region_state == -1) return;
    double v[5];
    int n = 0;
    p++;
    while (n < 5 && number(p, &v[n])) {
        n++;
        if (*p != ',') break;
        p++;
    }
    if (n < 4) {
        region_state = 2;
        return;
    }
    if (v[0] > v[1]) std::swap(v[0], v[1]);
    if (v[2] > v[3]) std::swap(v[2], v[3]);
    const double size = n == 5 ? v[4] : 1000;
    const double clat = MAP_get_clat(), clon = MAP_get_clon();
    const bool match = v[0] <= clat && clat <= v[1] && v[2] <= clon && clon <= v[3] && MAP_get_vert() <= size;
    region_state = match ? 2 : 0;
}

// Latitude/longitude lines of a "lalo" item; rest follows the word.
int lalo_item(const char* rest) {
    float dlat = 5, dlon;
    int used = 0;
    int n = 0;
    if (*rest != '\0') {
        n = std::sscanf(rest + 1, "%f%n", &dlat, &used);
        if (n == 1) {
            const char* q = rest + 1 + used;
            int more = 0;
            if (std::sscanf(q, ":%f%n", &dlon, &more) == 1) {
                n = 2;
                used += more;
            }
        } else {
            dlat = 5;
            used = 0;
        }
    }
    if (n < 2) dlon = dlat;
    const char* after = *rest != '\0' ? rest + 1 + used : rest;
    Gattribs a;
    ATTRIB_init(&a);
    a.style = 4;
    if (*after == ':')
        ATTRIB_parse(after + 1, &a);
    else
        ATTRIB_get("color_line", "magenta:s4", &a);
    PLT_mess("Map-lalo: %.1f,%.1f", dlat, dlon);
    apply_lines(a);
    if (a.color != -1) MAP_lines(dlat, dlon);
    return 0;
}

// A map line file item: name[:attributes].
int map_file_item(const char* item) {
    std::string name = item;
    std::string attrs;
    size_t colon = name.find(':');
    if (colon != std::string::npos) {
        attrs = name.substr(colon + 1);
        name.resize(colon);
    }
    GPH_line_attr(nullptr);
    GPH_fill_attr(nullptr);
    PLT_mess("Map: %s", item);
    Gattribs a;
    ATTRIB_init(&a);
    // Over colour-filled bands the map is black where the background is
    // light; on a dark background (the window) it is white, so that it
    // shows outside the bands, and drawn over a black casing, so that it
    // shows over light bands too.
    bool casing = false;
    if (!attrs.empty()) {
        ATTRIB_parse(attrs.c_str(), &a);
    } else if (!def_format.empty()) {
        ATTRIB_parse(def_format.c_str(), &a);
    } else if (fill_cont != 0) {
        casing = PLT_background_dark() != 0;
        ATTRIB_get("color_cmap", casing ? "white" : "black", &a);
    } else {
        ATTRIB_get("color_map", "red", &a);
    }
    GPH_line_attr(&a);
    const bool fill = a.fill_pat != ZOR_MISS;
    if (fill) GPH_fill_attr(&a);
    char full[160];
    FilePtr f(open_data(name.c_str(), full));
    const std::string shown = full[0] != '\0' ? full : name;
    if (!f) {
        tell_once("MAP_process: Map file not found:", shown, shown.c_str());
        return -1;
    }
    if (const char* why = FILE_lookup_fault(f.get())) {
        tell_once(("MAP_process: Map file " + shown).c_str(), shown, why);
        return -1;
    }
    if (a.color != -1) {
        MAP_set_fill_lines(fill);
        MAP_set_map_name(full);
        if (casing && !fill && CLR_get_ind("black") >= 0) {
            Gattribs c = a;
            c.color = CLR_get_ind("black");
            c.width = (a.width != ZOR_MISS && a.width > 0 ? a.width : 1) + 2;
            GPH_line_attr(&c);
            // The casing is as dark as the background on purpose.
            gset_line_colr_ind(c.color);
            MAP_map(f.get());
            std::rewind(f.get());
            GPH_line_attr(&a);
            if (a.width == ZOR_MISS) gset_linewidth(0);
        }
        MAP_map(f.get());
        MAP_set_fill_lines(false);
    }
    return 0;
}

// A raster image item "im:file[:background[:x[:y]]]" (or "if:" counting
// the offset from the whole frame): background pixels are transparent.
int image_item(const char* rest, bool frame) {
    std::vector<std::string> fields;
    size_t start = 0;
    const std::string text = rest;
    for (;;) {
        size_t colon = text.find(':', start);
        fields.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    const bool has_background = fields.size() > 1;
    int x = 0, y = 0;
    if (fields.size() > 2) x = std::atoi(fields[2].c_str());
    if (fields.size() > 3) y = std::atoi(fields[3].c_str());
    char full[FILE_NAME_LEN];
    if (FILE_add_path(RES_get("image_path"), fields[0].c_str(), full) == nullptr) {
        MESS_print(M_WARN, "MAP_process: Image file name too long: %s\n", fields[0].c_str());
        return -1;
    }
    PLT_mess("Map-image: %s", full);
    if (frame) GPH_trans(1);
    goverlay_image_file(full, has_background ? fields[1].c_str() : nullptr, x, y);
    if (frame) GPH_trans(2);
    return 0;
}

// Draws the words of a list file, each an item.
void list_file(const char* file) {
    char full[160];
    FilePtr f(open_data(file, full));
    const std::string shown = full[0] != '\0' ? full : file;
    if (!f) {
        tell_once("MAP_draw: Unable to open map list file:", shown, shown.c_str());
        return;
    }
    if (const char* why = FILE_lookup_fault(f.get())) {
        tell_once(("MAP_draw: Map list file " + shown).c_str(), shown, why);
        return;
    }
    std::string word;
    bool too_long = false;
    for (int c = std::fgetc(f.get());; c = std::fgetc(f.get())) {
        if (c == EOF || std::isspace(c)) {
            if (too_long)
                MESS_print(M_WARN, "MAP_draw: Map list word longer than %zu characters refused\n", WORD_LEN);
            else if (!word.empty())
                MAP_process(word.c_str());
            word.clear();
            too_long = false;
            if (c == EOF) break;
        } else if (word.size() < WORD_LEN) {
            word += (char)c;
        } else {
            too_long = true;
        }
    }
}

// The map list of this drawing: the resource, else the one held, else the
// default chosen once from the current domain.
std::string current_list() {
    const char* res = RES_get("map_file");
    if (res != nullptr && *res != '\0') {
        if (std::strlen(res) <= LIST_LEN) return res;
        MESS_print(M_WARN, "MAP_draw: Map list longer than %zu characters refused\n", LIST_LEN);
    }
    if (!map_list.empty() || default_chosen) return map_list;
    const double clat = MAP_get_clat(), clon = MAP_get_clon();
    if (clat > 25 && clat < 80 && clon > -160 && clon < -65 && MAP_get_vert() < 75)
        map_list = "zor.map";
    else
        map_list = "cont.map,country.map";
    default_chosen = true;
    return map_list;
}

}  // namespace

int MAP_process(const char* str) {
    if (str == nullptr || *str == '\0') return -1;
    const char* p = str;
    int need = 4;
    if (*p == '-') {
        need = 1;
        p++;
    } else if (*p == '+') {
        need = 2;
        p++;
    }
    if ((pass_mask & need) == 0) return -1;
    if (*p == '[') {
        region_block(p);
        return -1;
    }
    if (region_state <= 0) return -1;
    switch (size_guards(p)) {
        case Guard::pass: break;
        case Guard::fail: return -1;
        case Guard::malformed:
            MESS_print(M_WARN, "MAP_process: Malformed size guard in map item: %s\n", str);
            return -1;
    }
    if (*p == '\0') return -1;
    if (prefix(p, "im:") || prefix(p, "if:")) return image_item(p + 3, prefix(p, "if:"));
    if (prefix(p, "mf:")) {
        // A text metafile played onto the map (transformation 2); the name
        // is used as it is. A picture recorded on this domain lies on the
        // map; what it drew around its map (labels, colour bar) stays out.
        PLT_mess("Map-metafile: %s", p + 3);
        // The player opens exactly this name; a file that does not serve
        // is told of here as the map file it is.
        const std::string what = std::string("MAP_process: Map file mf:") + (p + 3) + " (a text metafile)";
        // A FIFO would wait for a writer, and the player reads the file
        // more than once.
        if (FILE_is_fifo(p + 3)) {
            tell_once(what.c_str(), p + 3, "is a FIFO, not a file");
            return -1;
        }
        FilePtr f(std::fopen(p + 3, "r"));
        if (!f) {
            const std::string why = std::strerror(errno);
            tell_once((what + " does not open:").c_str(), p + 3, why.c_str());
            return -1;
        }
        if (const char* why = FILE_lookup_fault(f.get())) {
            tell_once(what.c_str(), p + 3, why);
            return -1;
        }
        f.reset();
        gread_metafile_on_map(p + 3, 2);
        return 0;
    }
    if (prefix(p, "rf:")) {
        // A raw station file, looked up under file_path, drawn without labels.
        char full[FILE_NAME_LEN] = "";
        if (FILE_add_path(RES_get("file_path"), p + 3, full) == nullptr) {
            MESS_print(M_WARN, "MAP_process: File name too long: %s\n", p + 3);
            return -1;
        }
        PLT_mess("Map-rawfile: %s", full);
        if (raw_file_drawer == nullptr) return MESS_not_initialised("MAP_process");
        raw_file_drawer(full, 0);
        return 0;
    }
    if (prefix(p, "lalo")) return lalo_item(p + 4);
    return map_file_item(p);
}

int MAP_draw(int flag) {
    if (!FLAG_getplot(8)) return 0;
    pass_mask = flag;
    GPH_trans(2);
    GPH_line_attr(nullptr);
    GPH_text_font(nullptr);
    const std::string list = current_list();
    region_state = 1;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        if (prefix(item.c_str(), "fi:"))
            list_file(item.c_str() + 3);
        else if (!item.empty())
            MAP_process(item.c_str());
        start = end + 1;
    }
    float dlat, dlon;
    MAP_get_latlon(&dlat, &dlon);
    if (dlat > 0) {
        const bool map = MAP_proj_is_earth(MAP_get_proj());
        Gattribs a;
        ATTRIB_init(&a);
        if (map) a.style = 4;
        ATTRIB_get("color_line", map ? "magenta:s4" : "red", &a);
        apply_lines(a);
        if (a.color != -1) MAP_lines(dlat, dlon);
    }
    return 0;
}

int MAP_file(const char* file) {
    if (file != nullptr && std::strlen(file) > LIST_LEN) {
        MESS_print(M_WARN, "MAP_file: Map list longer than %zu characters refused\n", LIST_LEN);
        return -1;
    }
    map_list = file != nullptr ? file : "";
    return 0;
}

int MAP_set_format(const char* str) {
    if (str != nullptr && std::strlen(str) > FORMAT_LEN) {
        MESS_print(M_WARN, "MAP_set_format: Map attributes longer than %zu characters refused\n", FORMAT_LEN);
        return -1;
    }
    def_format = str != nullptr ? str : "";
    return 0;
}

int MAP_set_raw_file_drawer(int (*draw)(char* file, int label)) {
    raw_file_drawer = draw;
    return 0;
}

int MAP_fill_cont(int value) {
    fill_cont = value;
    return 0;
}

void MAP_reset_list_module() {
    map_list.clear();
    default_chosen = false;
    def_format.clear();
    fill_cont = 0;
    pass_mask = 7;
    region_state = 1;
    told.clear();
}
ZOR_RESET_REGISTER(513, MAP_reset_list_module)

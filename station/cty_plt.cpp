// City-name plotting through the station value drawing.
#include "station/cty_plt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bulletins/cty_read.h"
#include "bulletins/cty_tool.h"
#include "contour/cont.h"
#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/cty_plt_internal.h"
#include "station/raw_plt.h"
#include "station/raw_tool.h"

namespace {

int marker = 0;  // marker type at every station; 0 none
int fill = 0;    // 1: stations coloured by priority band
int output = 0;  // text without label: 1 WMO number, 2 count, else identifier
int nzero = 0;   // not 0: stations whose count is 0 are left out

// One identifier selector with its optional label.
struct Selector {
    std::string sel;      // the selector proper, for CTY_data_cmp
    bool has_label = false;
    bool placed = false;  // the label gives a latitude and a longitude
    float lat = ZOR_MISS_F, lon = ZOR_MISS_F;
    std::string text;     // label text; empty none
    bool used = false;    // the label went to a station
};

Selector split_selector(const std::string& entry) {
    Selector s;
    size_t colon = entry.find(':');
    s.sel = entry.substr(0, colon);
    if (colon == std::string::npos) return s;
    s.has_label = true;
    std::string label = entry.substr(colon + 1);
    float lat, lon;
    int n = 0;
    if (std::sscanf(label.c_str(), "%f:%f%n", &lat, &lon, &n) == 2 && std::isfinite(lat) && std::isfinite(lon) &&
        (label[n] == '\0' || label[n] == ':')) {
        s.placed = true;
        s.lat = lat;
        s.lon = lon;
        s.text = label[n] == ':' ? label.substr(n + 1) : "";
    } else {
        s.text = label;
    }
    for (char& c : s.text)
        if (c == '_') c = ' ';
    return s;
}

void set_text(RAW_data* item, const std::string& text) {
    if (text.size() >= sizeof item->data)
        MESS_print(M_WARN, "CTY_plot: The label is cut to %d characters: %s\n", static_cast<int>(sizeof item->data) - 1,
                   text.c_str());
    zor_strlcpy(item->data, text.c_str(), sizeof item->data);
}

void place(RAW_data* item, float lat, float lon) {
    float x = ZOR_MISS_F, y = ZOR_MISS_F;
    if (MAP_tran(lat, lon, &x, &y) == 0) x = y = ZOR_MISS_F;
    item->x = x;
    item->y = y;
}

}  // namespace

void CTY_reset_plt_module() {
    marker = fill = output = nzero = 0;
}
ZOR_RESET_REGISTER(823, CTY_reset_plt_module)

int CTY_plot_param() {
    int n = 0;
    char** words = nullptr;
    if (RES_getvals("plot_param", &n, &words) <= 0) return 0;
    for (int i = 0; i < n; i++) {
        const char* w = words[i];
        while (*w == ' ') w++;
        size_t len = std::strlen(w);
        if (strnicmp(w, "mark", 4) == 0) {
            marker = ATTR_parse_marker(len > 5 ? w + 5 : "");
        } else if (strnicmp(w, "wmo", 3) == 0) {
            output = 1;
        } else if (strnicmp(w, "num", 3) == 0) {
            output = 2;
        } else if (strnicmp(w, "id", 2) == 0) {
            output = 3;
        } else if (strnicmp(w, "nzero", 5) == 0) {
            nzero = len > 6 ? std::atoi(w + 6) : 1;
        }
    }
    free_parsed_array(n, words);
    return 0;
}

namespace {

// The selectors of the resource "identifier", each a station with an
// optional label and position.
std::vector<Selector> read_selectors() {
    std::vector<Selector> sels;
    int n = 0;
    char** words = nullptr;
    RES_getvals("identifier", &n, &words);
    for (int i = 0; i < n; i++) sels.push_back(split_selector(words[i]));
    free_parsed_array(n, words);
    return sels;
}

// The resource "plot_scale" when it is a positive number, else 1 (with a
// warning when it is set).
float city_scale() {
    float scale = 1;
    if (const char* sc = RES_get("plot_scale"); sc != nullptr && *sc != '\0') {
        char* end = nullptr;
        float v = std::strtof(sc, &end);
        if (end != sc && std::isfinite(v) && v > 0)
            scale = v;
        else
            MESS_print(M_WARN, "CTY_plot: A positive plot_scale expected, 1 used: %s\n", sc);
    }
    return scale;
}

// Draws one station of the table: with selectors only a selected one, at
// the selector's position and with its label the first time; else
// labelled by its WMO number, its number or its identifier.
void plot_city(RAW_data* item, CTY_data* city, std::vector<Selector>& sels, std::vector<char*>& ids) {
    RAW_data_init(item);
    item->type = 1;
    float lat = city->lat, lon = city->lon;
    if (!sels.empty()) {
        int k = CTY_data_cmp(static_cast<int>(ids.size()), ids.data(), city);
        if (k < 0 || k >= static_cast<int>(sels.size())) return;
        Selector& s = sels[k];
        if (s.has_label && !s.used) {
            if (s.placed) {
                lat = s.lat;
                lon = s.lon;
            }
            set_text(item, s.text);
            s.used = true;
        }
    }
    place(item, lat, lon);
    if (fill) CONT_get_fill_attrib(static_cast<float>(city->prior), &item->attr);
    if (item->data[0] == '\0') {
        std::string id(city->id, strnlen(city->id, sizeof city->id));
        if (output == 1)
            set_text(item, city->wmo != ZOR_MISS ? zor_format("%5.5d", city->wmo) : "");
        else if (output == 2)
            set_text(item, zor_format("%d", city->num));
        else
            set_text(item, id);
    }
    RAW_plot_data(item);
}

}  // namespace

int CTY_plot() {
    int num = 0;
    int fd = CTY_open_file("sao.cty", &num);
    if (fd < 0) return 0;

    // Every plot starts from its own parameters.
    marker = fill = output = nzero = 0;
    CTY_plot_param();

    std::vector<Selector> sels = read_selectors();
    std::vector<std::string> sel_text;
    for (const Selector& s : sels) sel_text.push_back(s.sel);
    std::vector<char*> ids;
    for (std::string& s : sel_text) ids.push_back(s.data());

    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_data", "green", &attr);
    if (RAW_plot_init(&attr, city_scale()) != 0) {
        CTY_close(fd);
        return 0;
    }

    if (RES_get("color_fill") != nullptr) {
        CONT_set_fill_colors(nullptr, 0);
        CONT_set_base(0.5f);
        CONT_set_intrvl(1);
        fill = 1;
    }
    if (marker != 0) RAW_set_marker(marker);

    RAW_data item;
    item.type = 1;
    RAW_data_init(&item);
    CTY_data city;
    CTY_data_init(&city);
    const int prior = DOM_get_prior();
    while (CTY_read(fd, &city) > 0) {
        if (city.prior > prior || (nzero != 0 && city.num == 0)) continue;
        plot_city(&item, &city, sels, ids);
    }
    CTY_close(fd);

    // Placed labels of stations not drawn: at their coordinates.
    for (const Selector& s : sels) {
        if (!s.placed || s.used) continue;
        place(&item, s.lat, s.lon);
        set_text(&item, s.text.empty() ? s.sel : s.text);
        item.value[0] = item.value[1] = ZOR_MISS_F;
        RAW_plot_data(&item);
    }
    return 0;
}

// Station table: loading the stations of a city database into a multi-key
// table, the station selection language of the resource identifier, and
// the searches by id, WMO number and position.

#include "bulletins/cty_tool.h"
#include "bulletins/cty_tool_internal.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bulletins/cty_read.h"
#include "foundation.h"
#include "foundation/calc.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/table.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"

namespace {

// The map layer's station placing (CTY_set_projection).
CTY_domain_fn use_domain = nullptr;
CTY_place_fn place_station = nullptr;

int data_size = 0;
CTY_enter_fn enter_func = nullptr;
int id_type = 0;
int store = 0;  // kind of the loaded table, 0 when none
constinit TAB_table table{};
bool have_table = false;

// What the loaded table was made from, so that a caller loading the same
// table again can keep it (see CTY_reuse); cleared whenever the table
// might change.
struct Made {
    bool valid = false;
    std::string path;        // the city file, with its directory
    std::string identifier;  // the resource identifier as it stood
    int type = 0, prior = 0, id_type = 0, data_size = 0;
    CTY_enter_fn enter = nullptr;
    Domain domain{};
};
ZOR_CONSTINIT Made made;

// Counts the changes of the table's stations: a lookup kept from before a
// change is not taken after it.
constinit long generation = 0;

// Rings of 0.1-degree cells searched around a point: 4.9 degrees.
constexpr int kRings = 50;
// Stations looked at in one cell of the location key.
constexpr int kCellMax = 256;

void copy_text(char* dst, size_t size, const char* src) {
    if (size == 0) return;
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Case-insensitive: does text begin with prefix?
bool begins_ci(const char* text, const char* prefix) {
    if (!text || !prefix) return false;
    for (; *prefix; ++prefix, ++text) {
        if (!*text) return false;
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

bool equal_ci(const char* a, const char* b) { return a && b && stricmp(a, b) == 0; }

// WMO text of a station: "%05d", or "b%05d" for region "B_".
std::string wmo_text(const CTY_data& d) {
    char buf[32];
    if (std::strcmp(d.region, "B_") == 0)
        std::snprintf(buf, sizeof buf, "b%05d", d.wmo);
    else
        std::snprintf(buf, sizeof buf, "%05d", d.wmo);
    return buf;
}

// Text of key 2 (the WMO key) under which a station is entered: its WMO
// text. A station without a WMO number (99999, or none given) is entered
// under a text of its own, "#" and its place in the table, which no search
// forms: under their common number all such stations (every station of a
// database made from a source without WMO numbers) would share one hash
// chain, which makes loading slow, and a search for a number that names no
// station would find the first of them.
std::string wmo_key(const CTY_data& d, long place) {
    if (d.wmo == 99999 || d.wmo == ZOR_MISS) return zor_format("#%ld", place);
    return wmo_text(d);
}

bool has_no_id(const CTY_data& d) { return d.id[0] == '\0' || d.id[1] == '-'; }

// Key id of a located station by the id rule.
std::string key_id(const CTY_data& d) {
    switch (id_type) {
        case 1:
            return d.wmo == 99999 ? std::string(d.id) : wmo_text(d);
        case 2: {
            if (!has_no_id(d)) return d.id;
            if (std::strcmp(d.region, "B_") == 0) return wmo_text(d);
            char buf[32];
            wmo_to_id(buf, d.wmo);
            return buf;
        }
        default:
            return has_no_id(d) ? wmo_text(d) : std::string(d.id);
    }
}

// Location key: tenths of degrees, rounded, in fields of 5 and 6. A value
// that rounds to zero is written without a sign, so that a cell next to the
// equator or the zero meridian is the same cell whichever side it is reached
// from.
std::string loc_text(float tlat, float tlon) {
    double a = std::rint(static_cast<double>(tlat));
    double b = std::rint(static_cast<double>(tlon));
    if (a == 0) a = 0;
    if (b == 0) b = 0;
    char buf[48];
    // Whole numbers print the same as integers, which are cheaper to print.
    if (std::fabs(a) < 1e9 && std::fabs(b) < 1e9)
        std::snprintf(buf, sizeof buf, "%5ld%6ld", static_cast<long>(a), static_cast<long>(b));
    else
        std::snprintf(buf, sizeof buf, "%5.0f%6.0f", a, b);
    return buf;
}

char** buffer_slot(char* rec) {
    if (store == 1) return &reinterpret_cast<CTY_full_rec*>(rec)->buffer;
    return &reinterpret_cast<CTY_loc_rec*>(rec)->buffer;
}

char* new_buffer(CTY_data* data) {
    if (data_size <= 0) return nullptr;
    char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(data_size)));
    if (!buf) return nullptr;
    buf[0] = '\0';
    if (enter_func) enter_func(data, buf);
    return buf;
}

std::vector<std::string> split_items(const char* entry) {
    std::vector<std::string> items;
    std::string cur;
    for (const char* p = entry; *p; ++p) {
        if (*p == ':') {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    items.push_back(cur);
    while (!items.empty() && items.back().empty()) items.pop_back();
    return items;
}

// A comparison "=", "<" (at most) or ">" (at least) of v with the number
// after the keyword.
bool compare_num(char op, double v, const char* text) {
    double n = std::atof(text);
    if (op == '=') return v == n;
    if (op == '<') return v <= n;
    return v >= n;
}

// Tests the conditions of one selector entry, items in order; an item that
// needs further items and has none does not hold.
bool conditions_hold(const std::vector<std::string>& items, const CTY_data& d, const std::string& wmo5,
                     const std::string& st) {
    size_t n = items.size();
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const char* it = items[i].c_str();
        size_t len = items[i].size();
        bool ok = false;
        if (begins_ci(it, "Name=")) {
            ok = begins_ci(d.name, it + 5);
        } else if (begins_ci(it, "ST=")) {
            if (len == 5)
                ok = equal_ci(d.state, it + 3);
            else if (len == 8)
                ok = equal_ci(st.c_str(), it + 3);
        } else if (equal_ci(it, "ST")) {
            if (i + 1 < n) {
                const std::string& v = items[++i];
                if (v.size() == 2)
                    ok = equal_ci(d.state, v.c_str());
                else if (v.size() == 5)
                    ok = equal_ci(st.c_str(), v.c_str());
            }
        } else if (begins_ci(it, "CN=")) {
            ok = equal_ci(d.region, it + 3);
        } else if (equal_ci(it, "CN")) {
            if (i + 1 < n) ok = equal_ci(d.region, items[++i].c_str());
        } else if (begins_ci(it, "ID=")) {
            ok = equal_ci(d.id, it + 3);
        } else if (begins_ci(it, "RA<")) {
            if (i + 2 < n) {
                float lat = static_cast<float>(std::atof(it + 3));
                float lon = static_cast<float>(std::atof(items[i + 1].c_str()));
                double range = std::atof(items[i + 2].c_str());
                i += 2;
                float dist = calc_earth_dist(lat, lon, d.lat, d.lon);
                // Rounding can carry the cosine sum above 1 for (nearly)
                // equal points: that distance is 0.
                if (!(dist >= 0)) dist = 0;
                ok = dist <= range;
            }
        } else if ((it[0] == 'P' || it[0] == 'p') && (it[1] == '=' || it[1] == '<' || it[1] == '>')) {
            ok = compare_num(it[1], d.prior, it + 2);
        } else if (begins_ci(it, "Lat") && std::strchr("=<>", it[3]) && it[3]) {
            ok = compare_num(it[3], d.lat, it + 4);
        } else if (begins_ci(it, "Lon") && std::strchr("=<>", it[3]) && it[3]) {
            ok = compare_num(it[3], d.lon, it + 4);
        } else if (begins_ci(it, "Elev") && std::strchr("=<>", it[4]) && it[4]) {
            ok = compare_num(it[4], d.el, it + 5);
        } else if (begins_ci(it, "WMO=")) {
            ok = wmo5 == (it + 4);
        } else if (begins_ci(it, "WMO<") || begins_ci(it, "WMO>")) {
            ok = compare_num(it[3], d.wmo, it + 4);
        }
        if (!ok) return false;
    }
    return true;
}

const char* const kConditionWords[] = {"Name=", "ST=",  "ST:",  "CN=",  "CN:",   "ID=",   "RA<",   "P=",
                                       "P<",    "P>",   "Lat=", "Lat<", "Lat>",  "Lon=",  "Lon<",  "Lon>",
                                       "Elev=", "Elev<", "Elev>", "WMO=", "WMO<", "WMO>"};

bool is_condition_entry(const char* ids) {
    for (const char* w : kConditionWords)
        if (begins_ci(ids, w)) return true;
    return false;
}

char* find_record(int keynum, const std::string& key) {
    if (!have_table) return nullptr;
    return TAB_search(&table, keynum, key.c_str());
}

}  // namespace

void CTY_tool_reset_module() {
    CTY_clear();
    data_size = 0;
    enter_func = nullptr;
    id_type = 0;
    store = 0;
}

int CTY_set_projection(CTY_domain_fn use, CTY_place_fn place) {
    use_domain = use;
    place_station = place;
    return 0;
}

int CTY_data_size(int size) {
    data_size = size > 0 ? size : 0;
    return 0;
}

int CTY_enter_func(CTY_enter_fn func) {
    enter_func = func;
    return 0;
}

int CTY_set_id_type(int type) {
    id_type = type;
    return 0;
}

int CTY_get_prior(void) {
    const char* s = RES_get("stat_prior");
    if (!s || !*s) return 10;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s || v < -100000 || v > 100000) return 10;
    return static_cast<int>(v);
}

int CTY_data_cmp(int numid, char** ids, CTY_data* data) {
    if (numid <= 0) return 1;
    if (!ids || !data) return -1;
    char wbuf[32];
    std::snprintf(wbuf, sizeof wbuf, "%5.5d", data->wmo);
    std::string wmo5(wbuf);
    char sbuf[32];
    std::snprintf(sbuf, sizeof sbuf, "%2s_%2s", data->state, data->region);
    std::string st(sbuf);
    for (int k = 0; k < numid; ++k) {
        const char* entry = ids[k];
        if (!entry) continue;
        size_t len = std::strlen(entry);
        if (conditions_hold(split_items(entry), *data, wmo5, st)) return k;
        if (len == 5 && equal_ci(entry, wmo5.c_str())) return k;
        if (equal_ci(entry, data->id)) return k;
        if (len > 4 && begins_ci(data->name, entry)) return k;
    }
    return -1;
}

int CTY_id_cmp(const char* ids, const char* id) {
    if (!ids) return 0;
    if (is_condition_entry(ids)) return 1;
    return equal_ci(ids, id) ? 1 : 0;
}

int CTY_ids_cmp(int numid, char** ids, const char* id) {
    if (numid <= 0) return 1;
    if (!ids) return 0;
    for (int k = 0; k < numid; ++k)
        if (CTY_id_cmp(ids[k], id)) return 1;
    return 0;
}

namespace {

// The settings a table of kind type from city_file for the domain at the
// priority is made from; not valid when the city file is not found.
Made made_from(const char* city_file, int type, const Domain* domain, int prior) {
    Made m;
    const char* name = RES_get("city_file");
    if (name != nullptr && *name != '\0')
        m.path = name;
    else
        m.path = city_file != nullptr && *city_file != '\0' ? city_file : "sao.cty";
    char path[FILE_NAME_LEN];
    if (stricmp(m.path.c_str(), "none") == 0 || !FILE_add_path(RES_get("file_path"), m.path.c_str(), path))
        return m;
    m.path = path;
    // A table loaded without a domain (no map transformation) is not kept.
    if (domain == nullptr) return m;
    const char* ids = RES_get("identifier");
    m.identifier = ids != nullptr ? ids : "";
    m.type = type;
    m.prior = prior;
    m.id_type = id_type;
    m.data_size = data_size;
    m.enter = enter_func;
    m.domain = *domain;
    m.valid = true;
    return m;
}

// The station selection of the resource `identifier`: none (every
// station) for "all".
void read_identifiers(int* nids, char*** ids) {
    *nids = 0;
    *ids = nullptr;
    RES_getvals("identifier", nids, ids);
    if (*nids == 1 && equal_ci((*ids)[0], "all")) {
        free_parsed_array(*nids, *ids);
        *nids = 0;
        *ids = nullptr;
    }
}

// Enters one located station at map position x, y under its keys: the
// whole record (table kind 1) or its location record (kinds 2 and 3, the
// third keyed by its cell too). Returns TAB_enter's result.
int enter_station(int type, CTY_data& c, float x, float y, const std::string& wtext) {
    generation++;
    int rc;
    if (type == 1) {
        CTY_full_rec rec;
        std::memset(&rec, 0, sizeof rec);
        rec.data = c;
        rec.buffer = new_buffer(&c);
        rc = TAB_enter(&table, reinterpret_cast<const char*>(&rec), c.id, wtext.c_str());
        if (rc != 0) std::free(rec.buffer);
        return rc;
    }
    CTY_loc_rec rec;
    std::memset(&rec, 0, sizeof rec);
    std::string kid = key_id(c);
    copy_text(rec.loc.id, sizeof rec.loc.id, kid.c_str());
    rec.loc.wmo = c.wmo;
    rec.loc.x = x;
    rec.loc.y = y;
    rec.loc.el = c.el;
    rec.loc.pr = c.prior;
    rec.lat = c.lat;
    rec.lon = c.lon;
    rec.buffer = new_buffer(&c);
    if (type == 3) {
        std::string ltext = loc_text(10 * c.lat, 10 * c.lon);
        rc = TAB_enter(&table, reinterpret_cast<const char*>(&rec), rec.loc.id, wtext.c_str(), ltext.c_str());
    } else {
        rc = TAB_enter(&table, reinterpret_cast<const char*>(&rec), rec.loc.id, wtext.c_str());
    }
    if (rc != 0) std::free(rec.buffer);
    return rc;
}

// Enters the stations of the open city file at or below the priority,
// selected by the identifiers, that lie in the domain's grid.
void enter_stations(int fd, int type, int prior, int nids, char** ids) {
    CTY_data c;
    long entered = 0;  // stations entered so far
    while (CTY_read(fd, &c) > 0) {
        if (c.prior > prior) continue;
        std::string wtext = wmo_key(c, entered);
        if (CTY_data_cmp(nids, ids, &c) == -1) continue;
        float x = ZOR_MISS, y = ZOR_MISS;
        if (place_station(c.lat, c.lon, &x, &y) != 1) continue;
        if (enter_station(type, c, x, y, wtext) != 0) {
            MESS_print(M_WARN, "CTY_store: Out of memory for station %s\n", c.id);
            break;
        }
        ++entered;
    }
}

// Whether the map layer's station placing is registered; else an error
// message for `fn`.
bool can_place(const char* fn) {
    if (use_domain != nullptr && place_station != nullptr) return true;
    MESS_not_initialised(fn);
    return false;
}

}  // namespace

int CTY_store(const char* city_file, int type, Domain* domain, int prior) {
    CTY_clear();
    if (!can_place("CTY_store")) return 0;
    if (type < 1 || type > 3) {
        MESS_print(M_WARN, "CTY_store: Unknown station table kind: %d\n", type);
        return 0;
    }
    int num = 0;
    int fd = CTY_open_file(city_file, &num);
    if (fd < 0) return 0;
    use_domain(domain);
    MESS_print(M_MESS, "Reading the city database file...\n");

    int nids = 0;
    char** ids = nullptr;
    read_identifiers(&nids, &ids);
    if (prior == ZOR_MISS) prior = CTY_get_prior();

    CTY_rewind(fd);
    int nkey = type == 3 ? 3 : 2;
    int recsize = type == 1 ? static_cast<int>(sizeof(CTY_full_rec)) : static_cast<int>(sizeof(CTY_loc_rec));
    if (TAB_create(&table, num > 0 ? num : 64, recsize, nkey) != 0) {
        MESS_print(M_WARN, "CTY_store: Out of memory for the station table\n");
        TAB_clear(&table);
        free_parsed_array(nids, ids);
        CTY_close(fd);
        return 0;
    }
    have_table = true;
    store = type;
    enter_stations(fd, type, prior, nids, ids);
    free_parsed_array(nids, ids);
    CTY_close(fd);
    made = made_from(city_file, type, domain, prior);
    return 1;
}

int CTY_reuse(const char* city_file, int type, Domain* domain, int prior) {
    if (!have_table || !made.valid || domain == nullptr || !can_place("CTY_reuse")) return 0;
    if (prior == ZOR_MISS) prior = CTY_get_prior();
    const Made now = made_from(city_file, type, domain, prior);
    if (!now.valid || now.path != made.path || now.identifier != made.identifier || now.type != made.type ||
        now.prior != made.prior || now.id_type != made.id_type || now.data_size != made.data_size ||
        now.enter != nullptr || made.enter != nullptr || std::memcmp(&now.domain, &made.domain, sizeof(Domain)) != 0)
        return 0;
    // The map transformation of the domain, as loading leaves it, and the
    // station texts empty, as loading makes them.
    use_domain(domain);
    CTY_clear_data(1);
    return 1;
}

int CTY_search(const char* id, void* data) {
    if (!have_table || !id) return 0;
    size_t len = std::strlen(id);
    bool digits5 = len == 5;
    for (size_t i = 0; digits5 && i < 5; ++i)
        if (!std::isdigit(static_cast<unsigned char>(id[i]))) digits5 = false;
    char* rec = nullptr;
    if (digits5 || (len == 6 && id[0] == 'b')) {
        rec = find_record(2, id);
    } else if (len == 5 && std::isupper(static_cast<unsigned char>(id[0])) &&
               std::isdigit(static_cast<unsigned char>(id[2])) && std::isdigit(static_cast<unsigned char>(id[3])) &&
               std::isdigit(static_cast<unsigned char>(id[4]))) {
        char copy[8];
        copy_text(copy, sizeof copy, id);
        int wmo = 99999;
        id_to_wmo(copy, &wmo);
        char key[32];
        std::snprintf(key, sizeof key, "%5.5d", wmo);
        rec = find_record(2, key);
    } else {
        rec = find_record(1, id);
    }
    if (!rec) return 0;
    if (data) {
        if (store == 1)
            std::memcpy(data, &reinterpret_cast<CTY_full_rec*>(rec)->data, sizeof(CTY_data));
        else
            std::memcpy(data, &reinterpret_cast<CTY_loc_rec*>(rec)->loc, sizeof(CTY_locate));
    }
    return 1;
}

namespace {
// The nearest station to lat, lon by rings of cells (see CTY_search_loc);
// with `plotted`, only stations whose text buffer holds text.
int search_near(float lat, float lon, CTY_locate* data, bool plotted) {
    if (!have_table || store != 3) return 0;
    // The cell of the point, rounded as the stations' cells are; the rings
    // step whole cells from it. Stepping from the unrounded position would
    // skip a cell whenever the position lies halfway between two cells
    // (452.5 + 1 rounds to 454, so cell 453 would never be probed).
    const float L = static_cast<float>(std::rint(static_cast<double>(10 * lat)));
    const float M = static_cast<float>(std::rint(static_cast<double>(10 * lon)));
    std::vector<char*> hits(kCellMax);
    for (int i = 0; i < kRings; ++i) {
        CTY_loc_rec* best = nullptr;
        double best_d = 0;
        for (int dl = -i; dl <= i; ++dl) {
            bool edge = dl == -i || dl == i;
            for (int dm = -i; dm <= i; dm += edge ? 1 : (i > 0 ? 2 * i : 1)) {
                std::string key = loc_text(L + static_cast<float>(dl), M + static_cast<float>(dm));
                int n = TAB_searches(&table, 3, key.c_str(), hits.data(), kCellMax);
                for (int k = 0; k < n; ++k) {
                    auto* r = reinterpret_cast<CTY_loc_rec*>(hits[k]);
                    if (plotted && (r->buffer == nullptr || r->buffer[0] == '\0')) continue;
                    double d = earth_dist_km(lat, lon, r->lat, r->lon);
                    if (!best || d < best_d) {
                        best = r;
                        best_d = d;
                    }
                }
            }
        }
        if (best) {
            if (data) *data = best->loc;
            return 1;
        }
    }
    return 0;
}
}  // namespace

int CTY_search_loc(float lat, float lon, CTY_locate* data) { return search_near(lat, lon, data, false); }

int CTY_search_loc_data(float lat, float lon, CTY_locate* data) { return search_near(lat, lon, data, true); }

void* CTY_get_data(const char* id) {
    if (!have_table || !id) return nullptr;
    size_t len = std::strlen(id);
    char* rec = nullptr;
    if (len == 5 && std::isdigit(static_cast<unsigned char>(id[0]))) {
        rec = find_record(2, id);
    } else if (len == 4 && std::islower(static_cast<unsigned char>(id[0]))) {
        char copy[8];
        copy_text(copy, sizeof copy, id);
        int wmo = 99999;
        // Only an id that really converts names a WMO number; any other
        // is looked up as it stands.
        if (id_to_wmo(copy, &wmo) == 0) {
            char key[32];
            std::snprintf(key, sizeof key, "%5.5d", wmo);
            rec = find_record(2, key);
        } else {
            rec = find_record(1, id);
        }
    } else {
        rec = find_record(1, id);
    }
    return rec ? *buffer_slot(rec) : nullptr;
}

void* CTY_next_data(int next) {
    if (!have_table) return nullptr;
    if (next == 0) TAB_first(&table);
    char* rec = TAB_next(&table);
    return rec ? *buffer_slot(rec) : nullptr;
}

int CTY_clear_data(int flag) {
    if (!have_table) return 0;
    // Without their buffers the stations are not as loading leaves them.
    if (flag == 0) made.valid = false;
    TAB_first(&table);
    while (char* rec = TAB_next(&table)) {
        char** slot = buffer_slot(rec);
        if (!*slot) continue;
        if (flag == 0) {
            std::free(*slot);
            *slot = nullptr;
        } else {
            (*slot)[0] = '\0';
        }
    }
    return 0;
}

int CTY_clear(void) {
    generation++;
    made = Made{};
    if (have_table) {
        CTY_clear_data(0);
        TAB_clear(&table);
        have_table = false;
    }
    std::memset(&table, 0, sizeof table);
    store = 0;
    return 0;
}

long CTY_generation(void) { return generation; }

TAB_table* CTY_get_table(void) {
    // The caller may change the table: it is no longer the one loaded.
    made.valid = false;
    return &table;
}

int CTY_make_entry_simple(const char* id, const char* wmo) {
    if (!have_table || store != 1) return 0;
    made.valid = false;
    CTY_full_rec rec;
    std::memset(&rec, 0, sizeof rec);
    CTY_data_init(&rec.data);
    rec.data.mos = ' ';
    rec.data.ua = ' ';
    copy_text(rec.data.id, sizeof rec.data.id, id);
    rec.data.wmo = wmo ? std::atoi(wmo) : ZOR_MISS;
    rec.buffer = new_buffer(&rec.data);
    generation++;
    if (TAB_enter(&table, reinterpret_cast<const char*>(&rec), id ? id : "", wmo ? wmo : "") != 0)
        std::free(rec.buffer);
    return 0;
}

ZOR_RESET_REGISTER(304, CTY_tool_reset_module)

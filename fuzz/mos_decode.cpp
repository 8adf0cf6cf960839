/*
 * Turns MOS stations into Station records that can be compared with ==. Both decode and lookup
 * first set FL_in_kind to the model's code, then let the model's kind pick the report type and its
 * read call; an overload of `of` flattens the filled report. The flag and the file name are
 * settings held outside these functions, so each call replaces what the one before it set.
 */
#include "fuzz/mos_decode.h"

#include <cstring>
#include <memory>

#include "bulletins/mos_print.h"
#include "bulletins/mos_read.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"

namespace fz {

namespace {

// The ints of a report from `first` to the end of the record.
template <typename R>
std::vector<int> ints_from(const R& r, const int* first) {
    // The record's size marks the end, so everything from `first` on must be ints: with 4-byte
    // ints, 40 bytes left give 10 values.
    const char* end = reinterpret_cast<const char*>(&r) + sizeof r;
    return std::vector<int>(first, reinterpret_cast<const int*>(end));
}

Station of(const MOS_report& r) {
    Station s;
    // strnlen stops at the array's end, so an id that fills it without a closing NUL is still read
    // within bounds.
    s.id.assign(r.id, strnlen(r.id, sizeof r.id));
    s.model = r.model;
    s.num = r.num;
    s.values = ints_from(r, r.hour);
    return s;
}

// The model and num stay 0 here, so they never tell two upper-air stations apart.
Station of(const MOSU_report& r) {
    Station s;
    s.id.assign(r.id, strnlen(r.id, sizeof r.id));
    s.values = ints_from(r, r.hour);
    return s;
}

Station of(const MOSM_report& r) {
    Station s;
    s.id.assign(r.id, strnlen(r.id, sizeof r.id));
    s.values = ints_from(r, r.day);
    return s;
}

template <typename R, typename Read>
std::vector<Station> decode_all(Read read) {
    std::vector<Station> out;
    const int ind = MOS_open(nullptr);
    if (ind < 0) return out;
    auto rep = std::make_unique<R>();
    for (int n = 0; n < kMaxStations; n++) {
        // One buffer serves all stations and its whole int tail is copied, so without this a slot
        // the reader leaves alone would repeat the previous station's value.
        std::memset(rep.get(), 0, sizeof(R));
        // The reader gets a copy, so whatever it writes there cannot move the loop.
        int statnum = n;
        if (read(ind, rep.get(), 26, &statnum) != 0) break;
        out.push_back(of(*rep));
    }
    MOS_close(ind);
    return out;
}

std::string describe(const Station& s) {
    std::string t = "\"" + s.id + "\" model " + std::to_string(s.model) + " columns " + std::to_string(s.num) + ":";
    for (int v : s.values) t += " " + std::to_string(v);
    return t;
}

}  // namespace

const MOS_model& model(unsigned k) {
    int count = 0;
    const MOS_model* all = MOS_models(&count);
    return all[k % (unsigned)count];
}

std::vector<Station> decode(const MOS_model& m, const char* name) {
    FLAG_set(FL_in_kind, m.code);
    FILE_set_filename(name);
    switch (m.kind) {
    case MOS_KIND_UPPER_AIR: return decode_all<MOSU_report>(MOSU_read);
    case MOS_KIND_EXTENDED: return decode_all<MOSM_report>(MOSM_read);
    default: return decode_all<MOS_report>(MOS_read);
    }
}

bool lookup(const MOS_model& m, const char* id, Station* out) {
    FLAG_set(FL_in_kind, m.code);
    Date date;
    DATE_init(&date);
    int found = 0;
    if (m.kind == MOS_KIND_UPPER_AIR) {
        auto r = std::make_unique<MOSU_report>();
        found = MOSU_get_station(&date, id, r.get());
        if (found) *out = of(*r);
    } else if (m.kind == MOS_KIND_EXTENDED) {
        auto r = std::make_unique<MOSM_report>();
        found = MOSM_get_station(&date, id, r.get());
        if (found) *out = of(*r);
    } else {
        auto r = std::make_unique<MOS_report>();
        found = MOS_get_station(&date, id, r.get());
        if (found) *out = of(*r);
    }
    return found == 1;
}

std::string first_difference(const std::vector<Station>& a, const std::vector<Station>& b) {
    // Equal sizes are settled first, which lets the loop index b by a's length.
    if (a.size() != b.size()) return std::to_string(a.size()) + " stations against " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); i++)
        if (!(a[i] == b[i])) return "station " + std::to_string(i) + "\n  " + describe(a[i]) + "\n  " + describe(b[i]);
    return "none";
}

}  // namespace fz

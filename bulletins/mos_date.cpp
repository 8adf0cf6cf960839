// The date a MOS bulletin gives itself: every station block of a model
// opens with a tag line such as
//     KJFK   GFS MOS GUIDANCE    5/18/2020  0000 UTC
// whose month, day, year and cycle (hours and minutes, UTC) tell the run
// the guidance comes from. Bulletins saved from a feed under names of
// their own ("kmco.txt", "FOUS46.txt") carry their date only here.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "foundation/date.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"

namespace {

constexpr const char* kGuidance = "GUIDANCE";

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The date of a tag line's text after "GUIDANCE", remembered for the
// last text read: the blocks of one run repeat the same text, so most
// lines are answered by one comparison instead of a scan.
struct DateMemo {
    std::string text;
    bool ok = false;
    Date date{};

    bool get(const char* t, Date* d) {
        if (text.empty() || text != t) {
            text = t;
            ok = MOS_guidance_date(t, &date) == 1;
        }
        *d = date;
        return ok;
    }
};

// The lines of a file, taken from large blocks (a bulletin has tens of
// thousands of short lines): each piece is a line with its line end, or
// size - 1 bytes of a longer line, its end found by the reader of text
// lines with any line end.
class Pieces {
public:
    explicit Pieces(std::FILE* f) : f_(f) {}

    bool next(char* out, size_t size) {
        size_t n = 0;
        while (n + 1 < size) {
            if (pos_ == len_ && !fill()) break;
            const char* start = buf_.data() + pos_;
            const size_t avail = std::min(size - 1 - n, len_ - pos_);
            size_t take = avail;
            const bool ended = ends_.find(start, avail, &take);
            if (!ended) take = avail;
            std::memcpy(out + n, start, take);
            n += take;
            pos_ += take;
            if (ended) break;
        }
        out[n] = '\0';
        return n > 0;
    }

private:
    bool fill() {
        len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
        pos_ = 0;
        return len_ > 0;
    }

    std::FILE* f_;
    std::vector<char> buf_ = std::vector<char>(65536);
    size_t pos_ = 0, len_ = 0;
    TextLineEnds ends_;
};

// A line as a message shows it: its text without the line end, the
// control characters or marks a feed puts before a station id, and the
// blanks behind it.
void shown_line(const char* line, char* out, size_t size) {
    const char* p = line;
    while (*p != '\0' && !std::isalnum((unsigned char)*p)) p++;
    size_t n = std::strlen(p);
    while (n > 0 && std::isspace((unsigned char)p[n - 1])) n--;
    std::snprintf(out, size, "%.*s", (int)n, p);
}

bool same_run(const Date& a, const Date& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.min == b.min;
}

// The station id of a tag line: its first word, after any control
// characters or marks a feed puts before it.
void line_id(const char* line, char* id, size_t size) {
    const char* p = line;
    while (*p != '\0' && !std::isalnum((unsigned char)*p)) p++;
    size_t n = 0;
    while (p[n] != '\0' && std::isalnum((unsigned char)p[n]) && n + 1 < size) n++;
    std::snprintf(id, size, "%.*s", (int)n, p);
}

}  // namespace

int MOS_guidance_date(const char* text, Date* date) {
    if (text == nullptr) return 0;
    int month = 0, day = 0, year = 0, hhmm = 0;
    if (std::sscanf(text, "%d/%d/%d %d", &month, &day, &year, &hhmm) != 4) return 0;
    // A year of two (or three) digits counts by the date rules: 97 is
    // 1997, 05 is 2005.
    if (year >= 0 && year < 50)
        year += 2000;
    else if (year >= 50 && year < 200)
        year += 1900;
    if (year < 1900 || year > 9999 || hhmm < 0) return 0;
    Date d;
    DATE_init(&d);
    d.year = year;
    d.month = month;
    d.day = day;
    d.hour = hhmm / 100;
    d.min = hhmm % 100;
    d.sec = 0;
    if (!DATE_known(&d)) return 0;
    long secs = DATE_num_sec(&d);
    if (date != nullptr) DATE_get_gmdate(&secs, date);
    return 1;
}

int MOS_guidance_scan(const char* filename, int model, MOS_guidance* g) {
    if (g == nullptr) return -1;
    *g = MOS_guidance{};
    DATE_init(&g->first);
    DATE_init(&g->other);
    const MOS_model* m = MOS_model_of_code(model);
    if (filename == nullptr || m == nullptr) return -1;
    // A model without a tag text of its own: any MOS guidance line.
    const char* tag = m->tag != nullptr ? m->tag : "MOS";

    std::unique_ptr<std::FILE, Closer> f(std::fopen(filename, "r"));
    if (!f) return -1;
    bool differs = false;
    DateMemo memo;
    Pieces pieces(f.get());
    char line[512];
    while (pieces.next(line, sizeof line)) {
        const char* at = std::strstr(line, tag);
        if (at == nullptr) continue;
        const char* g_at = std::strstr(at + std::strlen(tag), kGuidance);
        if (g_at == nullptr) continue;
        Date d;
        const char* text = g_at + std::strlen(kGuidance);
        if (!memo.get(text, &d)) {
            // A line that tries to give a date and fails is named; one
            // without any digit behind "GUIDANCE" gives none to read.
            if (g->bad[0] == '\0' && std::strpbrk(text, "0123456789") != nullptr)
                shown_line(line, g->bad, sizeof g->bad);
            continue;
        }
        if (g->count++ == 0) {
            g->first = d;
        } else if (!differs && !same_run(g->first, d)) {
            differs = true;
            g->other = d;
            line_id(line, g->other_id, sizeof g->other_id);
        }
    }
    return g->count;
}

int MOS_guidance_dates(const char* filename, int model, Date* first, Date* other, char* other_id, int id_size) {
    MOS_guidance g;
    const int count = MOS_guidance_scan(filename, model, &g);
    if (first != nullptr) *first = g.first;
    if (other != nullptr) *other = g.other;
    if (other_id != nullptr && id_size > 0) zor_strlcpy(other_id, g.other_id, (size_t)id_size);
    return count;
}

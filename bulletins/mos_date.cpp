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
#include "foundation/zstring.h"

namespace {

constexpr const char* kGuidance = "GUIDANCE";

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The date after "GUIDANCE" on a tag line: "m/d/yyyy hhmm"; false when
// the line holds none or a field is out of range.
bool guidance_date(const char* text, Date* d) {
    int month = 0, day = 0, year = 0, hhmm = 0;
    if (std::sscanf(text, "%d/%d/%d %d", &month, &day, &year, &hhmm) != 4) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999) return false;
    if (hhmm < 0 || hhmm / 100 > 23 || hhmm % 100 > 59) return false;
    Date t{year, month, day, 0, 0, hhmm / 100, hhmm % 100, 0};
    long secs = DATE_num_sec(&t);
    DATE_get_gmdate(&secs, d);
    return d->day == day;  // a day the month does not have ("2/30") is none
}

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
            ok = guidance_date(t, &date);
        }
        *d = date;
        return ok;
    }
};

// The pieces of a file that fgets into a buffer of `size` bytes gives (a
// line with its newline, or size - 1 bytes of a longer line), taken from
// large blocks: a bulletin has tens of thousands of short lines.
class Pieces {
public:
    explicit Pieces(std::FILE* f) : f_(f) {}

    bool next(char* out, size_t size) {
        size_t n = 0;
        while (n + 1 < size) {
            if (pos_ == len_ && !fill()) break;
            const char* start = buf_.data() + pos_;
            const size_t avail = std::min(size - 1 - n, len_ - pos_);
            const void* nl = std::memchr(start, '\n', avail);
            const size_t take = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
            std::memcpy(out + n, start, take);
            n += take;
            pos_ += take;
            if (nl != nullptr) break;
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
};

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

int MOS_guidance_dates(const char* filename, int model, Date* first, Date* other, char* other_id, int id_size) {
    Date none;
    DATE_init(&none);
    if (first != nullptr) *first = none;
    if (other != nullptr) *other = none;
    if (other_id != nullptr && id_size > 0) other_id[0] = '\0';
    const MOS_model* m = MOS_model_of_code(model);
    if (filename == nullptr || m == nullptr) return -1;
    // A model without a tag text of its own: any MOS guidance line.
    const char* tag = m->tag != nullptr ? m->tag : "MOS";

    std::unique_ptr<std::FILE, Closer> f(std::fopen(filename, "r"));
    if (!f) return -1;
    int count = 0;
    bool differs = false;
    Date run = none;
    DateMemo memo;
    Pieces pieces(f.get());
    char line[512];
    while (pieces.next(line, sizeof line)) {
        const char* at = std::strstr(line, tag);
        if (at == nullptr) continue;
        const char* g = std::strstr(at + std::strlen(tag), kGuidance);
        Date d;
        if (g == nullptr || !memo.get(g + std::strlen(kGuidance), &d)) continue;
        if (count++ == 0) {
            run = d;
            if (first != nullptr) *first = d;
        } else if (!differs && !same_run(run, d)) {
            differs = true;
            if (other != nullptr) *other = d;
            if (other_id != nullptr && id_size > 0) line_id(line, other_id, (size_t)id_size);
        }
    }
    return count;
}

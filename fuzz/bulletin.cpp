// Bulletins: the product search and line reader, the MOS decoder of every
// model layout, the single-station lookup, the date and tag lines and the
// printed tables.
//
// Input: one byte choosing the model (the model table wrapped around) and
// whether rows are read by the plain loop, then the bulletin file.
//
// Oracles: the same bulletin gives the same reports whatever its line ends
// (LF, CR LF, CR), whether it is read as a regular file in blocks, line by
// line from a stream (the standard input) or from a pipe (kept as a copy
// first, as the program keeps one); the plain and the wider row loops
// agree; the single-station lookup gives the report the whole decode
// gives; a date read from a tag line is a calendar date.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bulletins/mos_input.h"
#include "bulletins/mos_print.h"
#include "bulletins/mos_read.h"
#include "bulletins/mos_read_internal.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "fuzz/common.h"
#include "fuzz/mos_decode.h"

namespace {

std::string with_ends(std::string_view text, const char* end) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

// The file read through the standard input: the stream reader, which takes
// one line at a time (the descriptor is the regular file, so the decoder
// may still go back in it).
std::vector<fz::Station> decode_as_stream(const MOS_model& m, const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return {};
    dup2(fd, 0);
    close(fd);
    std::clearerr(stdin);
    std::fseek(stdin, 0, SEEK_SET);
    std::vector<fz::Station> got = fz::decode(m, "-");
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);
    std::clearerr(stdin);
    return got;
}

// The bytes written into a pipe and the pipe named as the bulletin, as a
// user's "-" or FIFO is: read whole into a kept copy, which is decoded.
// False when the text does not fit a pipe's buffer.
bool decode_from_pipe(const MOS_model& m, std::string_view text, std::vector<fz::Station>* got) {
    int p[2];
    if (pipe(p) != 0) return false;
    if (fcntl(p[1], F_SETPIPE_SZ, (int)text.size() + 1) < (int)text.size() + 1) {
        close(p[0]);
        close(p[1]);
        return false;
    }
    const bool whole = text.empty() || write(p[1], text.data(), text.size()) == (ssize_t)text.size();
    close(p[1]);
    char name[32], use[FILE_NAME_LEN];
    std::snprintf(name, sizeof name, "/dev/fd/%d", p[0]);
    const bool kept = whole && MOS_input_file(name, use) == 1;
    close(p[0]);
    if (kept) *got = fz::decode(m, use);
    return kept;
}

void same(const std::vector<fz::Station>& a, const std::vector<fz::Station>& b, const char* how) {
    if (a != b) fz::fail("the bulletin read %s decodes otherwise: %s", how, fz::first_difference(a, b).c_str());
}

// Every "GUIDANCE" date the tag lines give reads as a calendar date.
void check_dates(const MOS_model& m, const std::string& file, std::string_view text) {
    MOS_guidance g;
    MOS_guidance_scan(file.c_str(), m.code, &g);
    if (g.count > 0 && DATE_known(&g.first) != 1) fz::fail("the first guidance date is no date");
    for (size_t at = text.find("GUIDANCE"); at != std::string_view::npos; at = text.find("GUIDANCE", at + 1)) {
        const size_t end = text.find_first_of("\r\n", at);
        const std::string rest(text.substr(at + 8, end == std::string_view::npos ? end : end - at - 8));
        Date d;
        DATE_init(&d);
        if (MOS_guidance_date(rest.c_str(), &d) == 1 && DATE_known(&d) != 1)
            fz::fail("\"%s\" reads as a date that is none", rest.c_str());
    }
}

void print_first(const MOS_model& m, const std::vector<fz::Station>& got) {
    if (got.empty()) return;
    Date date;
    DATE_init(&date);
    if (m.kind == MOS_KIND_SURFACE) {
        MOS_report r;
        if (MOS_get_station(&date, got[0].id.c_str(), &r) == 1) MOS_print(&date, &r);
    } else if (m.kind == MOS_KIND_UPPER_AIR) {
        MOSU_report r;
        if (MOSU_get_station(&date, got[0].id.c_str(), &r) == 1) MOSU_print(&date, &r);
    } else {
        MOSM_report r;
        if (MOSM_get_station(&date, got[0].id.c_str(), &r) == 1) MOSM_print(&date, &r);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    const MOS_model& m = fz::model(pick & 0x3f);
    const bool plain = (pick & 0x40) != 0;
    const std::string_view text = in.text();
    const std::string file = fz::put("bulletin.txt", text);

    MOS_set_plain_rows(plain);
    const std::vector<fz::Station> whole = fz::decode(m, file.c_str());
    MOS_set_plain_rows(!plain);
    same(whole, fz::decode(m, file.c_str()), plain ? "with the wider row loop" : "with the plain row loop");
    MOS_set_plain_rows(plain);

    same(whole, decode_as_stream(m, file), "line by line from a stream");
    std::vector<fz::Station> piped;
    if (decode_from_pipe(m, text, &piped)) same(whole, piped, "from a pipe");

    if (text.find('\r') == std::string_view::npos) {
        same(whole, fz::decode(m, fz::put("crlf.txt", with_ends(text, "\r\n")).c_str()), "with CR LF line ends");
        same(whole, fz::decode(m, fz::put("cr.txt", with_ends(text, "\r")).c_str()), "with CR line ends");
    }

    // The lookup of the first stations by id finds what the whole decode
    // gives for the first station of that id.
    FILE_set_filename(file.c_str());
    for (size_t i = 0; i < whole.size() && i < 3; i++) {
        const std::string& id = whole[i].id;
        // The upper-air lookup takes a 4-letter id for its last three.
        if (id.empty() || (m.kind == MOS_KIND_UPPER_AIR && id.size() > 3)) continue;
        size_t first = 0;
        while (first < i && strcasecmp(whole[first].id.c_str(), id.c_str()) != 0) first++;
        fz::Station found;
        if (!fz::lookup(m, id.c_str(), &found)) fz::fail("station \"%s\" decoded but not found by its id", id.c_str());
        if (!(found == whole[first]))
            fz::fail("station \"%s\" looked up differs: %s", id.c_str(),
                     fz::first_difference({whole[first]}, {found}).c_str());
    }
    check_dates(m, file, text);
    print_first(m, whole);
    return 0;
}

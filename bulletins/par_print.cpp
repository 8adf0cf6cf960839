// Product extraction: setup from the resources, the output file, the
// identifier test with zone lists, and the product printer.
//
// The bulletin-file layer (par_tool) owns the file slot. This module reads
// the slot's lines through PAR_read and keeps its own view of the slot's
// pending heading, pending line and status beside it: the identifier test
// must keep a product's heading while it scans the lines for a match, and
// the printer applies end rules that the line reader does not count across
// calls (the line limit, three blank lines in a row) and the skip rules.
// The view is trusted only while nobody else has moved the slot since this
// module last used it; a fresh search always resets it.

#include "bulletins/par_print.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bulletins/par_print_internal.h"
#include "bulletins/par_tool.h"
#include "bulletins/scanp.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

namespace {

constexpr M_type kTrace = 0x40000000u;
constexpr M_type kWarn = 192;
constexpr M_type kInfo = 0xF00u;
constexpr M_type kPrint = 1;
constexpr long kMaxWaits = 100000;   // one-second waits of mode "cont"
constexpr long kMaxLines = 100000;   // lines (and waits) of one printed product
constexpr int kWordMax = 31;         // words of "parse.lup"
constexpr int kInfileMax = PAR_INFILE_LEN - 1;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr && f != stdout && f != stderr) std::fclose(f);
    }
};

// One line taken from the slot.
struct Line {
    std::string text;
    bool delivered = true;        // the reader handed the text over
    unsigned long par_status = 0; // the reader's status when it kept the line
};

// This module's view of the slot.
struct View {
    std::string header;
    std::string line;
    unsigned long cur = 0;
    bool valid = false;
    long tell = -1, pos = -1;
    int par_status = -1;
};

struct Saved {
    bool valid = false;
    long offset = -1;
    std::string header;
    std::string line;
};

struct State {
    // Settings; the line reader gets what it can apply itself.
    unsigned long end = 0;
    unsigned long skip = 0;
    int which = 0;
    int output = 3;
    int max_lines = 0;
    int skip_lines = 0;
    int cur_lines = 0;
    int blank_lines = 0;

    int numid = -1;
    std::vector<std::string> ids;

    std::unique_ptr<FILE, FileCloser> ofile;
    bool output_opened = false;
    char zone[4] = "";

    View view;
    Saved saved;
    bool has_pushback = false;
    Line pushback;
};

State st;

void trace(const char* tag, const char* cand, long pos) {
    MESS_print(kTrace, "%s:%3lX:%6ld:%-20.20s:%-10.10s:%-10.10s:\n", tag, st.view.cur, pos,
               cand, st.view.header.c_str(), st.view.line.c_str());
}

bool slot_open(int ind) { return ind == 0 && PAR_tell(ind) >= 0; }

// ---- the view of the slot ----

// Takes the slot as it is when another caller has moved it (or a search
// has just found a product: no pending line then).
void sync(int ind) {
    View& v = st.view;
    int status = PAR_get_status(ind);
    long tell = PAR_tell(ind), pos = PAR_get_pos(ind);
    if (status != 1 && v.valid && tell == v.tell && pos == v.pos && status == v.par_status) return;
    char hdr[PAR_LINE_MAX + 1] = "";
    PAR_get_header(ind, hdr);
    v.header = hdr;
    v.line.clear();
    v.cur = (unsigned long)status;
    st.has_pushback = false;
}

void record(int ind) {
    View& v = st.view;
    v.tell = PAR_tell(ind);
    v.pos = PAR_get_pos(ind);
    v.par_status = PAR_get_status(ind);
    v.valid = true;
}

// Runs f with the line reader set to deliver every text line and never to
// save a product, then puts this module's settings back.
template <typename F>
auto with_reader(int which, int output, F f) {
    PAR_set_flag(which);
    PAR_set_output(output);
    auto r = f();
    PAR_set_flag(st.which);
    PAR_set_output(st.output);
    return r;
}

// Reads the next line of the slot. Returns 1 with *out filled, 0 after a
// one-second wait at the end of the file (mode "cont"), -1 at the end of
// the file.
int read_line(int ind, Line* out) {
    if (st.has_pushback) {
        *out = st.pushback;
        st.has_pushback = false;
        return 1;
    }
    char buf[PAR_LINE_MAX + 1] = "";
    long before = PAR_tell(ind);
    int r = with_reader(st.which == 2 ? 2 : 0, 3, [&] { return PAR_read(ind, 0, 2, buf); });
    if (r < 0) return -1;
    if (r == 0 && PAR_tell(ind) == before) return 0;
    out->text = buf;
    out->delivered = r == 1;
    out->par_status = r == 1 ? 0 : (unsigned long)PAR_get_status(ind);
    if (r == 0 && buf[0] == '\0') {
        // The reader kept an end line: a heading it holds as pending, the
        // other ends are known by their kind.
        if (out->par_status == 5) {
            char hdr[PAR_LINE_MAX + 1] = "";
            PAR_get_header(ind, hdr);
            out->text = hdr;
        } else if (out->par_status == 1024) {
            out->text = "$$";
        }
    }
    return 1;
}

// The end rules over one line, counted across the lines of a product. The
// skip rules are not end rules: they only hold back the first lines.
unsigned long examine(const Line& l) {
    st.cur_lines++;
    unsigned long status = 0;
    unsigned char c0 = l.text.empty() ? 0 : (unsigned char)l.text[0];
    if ((!l.delivered && l.par_status == 4) || c0 == 0x01 || c0 == 0x03) return st.view.cur = 4;
    if (l.text.compare(0, 3, "** ") == 0 || (!l.delivered && l.par_status == 5))
        return st.view.cur = 5;
    std::string text = l.text;
    clean_line((unsigned char*)text.data());
    text.resize(std::strlen(text.c_str()));
    if (string_is_blank(text.c_str()))
        st.blank_lines++;
    else
        st.blank_lines = 0;
    if ((st.end & 0x10) && st.cur_lines > st.max_lines)
        status = 16;
    else if ((st.end & 0x100) && st.blank_lines > 0)
        status = 256;
    else if ((st.end & 0x200) && st.blank_lines > 2)
        status = 512;
    else if ((st.end & 0x400) && text.compare(0, 2, "$$") == 0)
        status = 1024;
    else if ((st.end & 0x800) && !text.empty() && text.back() == '=')
        status = 2048;
    // An end that the reader's own rules found stays an end.
    if (status == 0 && !l.delivered) status = l.par_status;
    return st.view.cur = status;
}

bool skip_passed() {
    return ((st.skip & 0x10) && st.cur_lines > st.skip_lines) ||
           ((st.skip & 0x100) && st.blank_lines > 0);
}

// ---- identifiers ----

bool zone_line(const char* l) {
    size_t n = std::strlen(l);
    auto alpha = [](char c) { return std::isalpha((unsigned char)c) != 0; };
    auto digit = [](char c) { return std::isdigit((unsigned char)c) != 0; };
    if (n >= 7 && alpha(l[0]) && alpha(l[1]) && (l[6] == '-' || l[6] == '>')) return true;
    return n >= 4 && digit(l[0]) && digit(l[1]) && (l[3] == '-' || l[3] == '>');
}

int three_digits(const char* p) {
    char buf[4] = "";
    int k = 0;
    while (k < 3 && std::isdigit((unsigned char)p[k])) {
        buf[k] = p[k];
        k++;
    }
    buf[k] = '\0';
    return k > 0 ? std::atoi(buf) : -1;
}

// Where the station number of an upper-air coded line begins: behind the
// "TT"/"PP" word and the word after it, also when a word comes first.
const char* ua_station(const char* line) {
    std::string copy = line;
    parse_param p{};
    scanp_set(&p, copy.data());
    scanp_off(&p, 0);
    if (scanp(&p, "%*(TT|PP)%*s %*s ") == 3) return line + p.off + p.len;
    scanp_off(&p, 0);
    if (scanp(&p, "%*s %*(TT|PP)%*s %*s ") == 4) return line + p.off + p.len;
    return line;
}

bool prefix_match(const char* line, const std::string& entry) {
    return strnicmp(line, entry.c_str(), (int)entry.size()) == 0;
}

bool id_match(const char* line, const std::string& e) {
    if (strnicmp(e.c_str(), "ua:", 3) == 0) {
        std::string num = e.substr(3);
        return !num.empty() && strnicmp(ua_station(line), num.c_str(), (int)num.size()) == 0;
    }
    bool own = false;
    if (strnicmp(e.c_str(), "zn:", 3) == 0)
        own = PAR_zone_cmp(line, e.c_str() + 3) == 1;
    else if (e[0] == '%')
        own = PAR_zone_cmp(line, e.c_str() + 1) == 1;
    else if (e[0] == '+')
        own = std::strstr(line, e.c_str() + 1) != nullptr;
    else
        return prefix_match(line, e);
    // A zone or text entry that fails its own test may still begin the line.
    return own || prefix_match(line, e);
}

void take_identifiers(const std::vector<std::string>& entries) {
    st.ids.clear();
    for (const std::string& e : entries)
        if (!e.empty()) st.ids.push_back(e);
    st.numid = (int)st.ids.size();
}

void emit(const std::string& text) {
    MESS_print(kPrint, "%s\n", text.c_str());
    if (st.ofile) {
        std::fprintf(st.ofile.get(), "%s\n", text.c_str());
        std::fflush(st.ofile.get());
    }
}

// The parameter words that choose end rules, skip rules, the search mode
// and what is printed.
void parameter_word(const char* w, bool* reader_changed) {
    int n = (int)std::strlen(w);
    auto number_after = [&](int def) { return n == 4 ? def : std::atoi(w + (n > 5 ? 5 : n)); };
    if (stricmp(w, "dollar") == 0) {
        st.end |= 0x400;
    } else if (stricmp(w, "blank") == 0) {
        st.end |= 0x100;
    } else if (stricmp(w, "3blank") == 0) {
        st.end |= 0x200;
    } else if (stricmp(w, "equal") == 0) {
        st.end |= 0x800;
    } else if (strnicmp(w, "line", 4) == 0 && n >= 4) {
        st.end |= 0x10;
        st.max_lines = number_after(1);
    } else if (stricmp(w, "skip_blank") == 0) {
        st.skip |= 0x100;
    } else if (strnicmp(w, "skip", 4) == 0 && n >= 4) {
        st.skip |= 0x10;
        st.skip_lines = number_after(1);
    } else if (stricmp(w, "first") == 0) {
        st.which = -1;
    } else if (stricmp(w, "last") == 0) {
        st.which = 1;
    } else if (stricmp(w, "cont") == 0) {
        st.which = 2;
    } else if (stricmp(w, "hdr") == 0) {
        st.output = 1;
    } else if (stricmp(w, "prod") == 0) {
        st.output = 2;
    } else if (stricmp(w, "hdr+prod") == 0) {
        st.output = 3;
    } else {
        return;  // a word of another module
    }
    *reader_changed = true;
}

void select_infile(const char* name) {
    PAR_set_in_file(name);
    if (name[0] != '\0') FILE_set_name(name);
}

}  // namespace

// ---- setup ----

int PAR_in_file(const char* in) {
    select_infile(in != nullptr ? in : "");

    int argc = 0;
    char** argv = nullptr;
    RES_getvals("in_file", &argc, &argv);
    for (int i = 0; i < argc; i++)
        if (argv[i] != nullptr) select_infile(argv[i]);
    const bool have_in_file = argc > 0;
    free_parsed_array(argc, argv);

    if (!have_in_file) {
        char found[PAR_INFILE_LEN] = "";
        if (PAR_lookup(RES_get("product"), found) == 1) select_infile(found);
    }

    argc = 0;
    argv = nullptr;
    RES_getvals("parameter", &argc, &argv);
    bool changed = false;
    for (int i = 0; i < argc; i++)
        if (argv[i] != nullptr) parameter_word(argv[i], &changed);
    free_parsed_array(argc, argv);
    if (changed) {
        // The line reader counts its lines per call: the line limit is
        // applied here, by the printer, not by the reader.
        PAR_set_end((int)(st.end & ~0x10UL));
        PAR_set_flag(st.which);
        PAR_set_output(st.output);
    }
    return 0;
}

int PAR_lookup(const char* product, char* infile) {
    if (product == nullptr || product[0] == '\0') return 0;
    char path[FILE_NAME_LEN];
    if (FILE_add_path(RES_get("file_path"), "parse.lup", path) == nullptr) return -1;
    std::unique_ptr<FILE, FileCloser> f(FILE_open(path, "r"));
    if (!f || FILE_is_stdio(path)) {
        f.release();
        return -1;
    }
    // The heading is compared in upper case; the caller's text stays as it is.
    std::string heading = product;
    up_string(heading.data());

    char raw[512];
    while (std::fgets(raw, sizeof raw, f.get()) != nullptr) {
        std::istringstream in(raw);
        std::string prefix, name;
        if (!(in >> prefix >> name)) continue;
        if ((int)prefix.size() > kWordMax) {
            MESS_print(kWarn, "parse.lup: prefix cut to %d characters: %s\n", kWordMax, prefix.c_str());
            prefix.resize(kWordMax);
        }
        if ((int)name.size() > kInfileMax) {
            MESS_print(kWarn, "parse.lup: file name cut to %d characters: %s\n", kInfileMax,
                       name.c_str());
            name.resize(kInfileMax);
        }
        if (heading.compare(0, prefix.size(), prefix) == 0) {
            if (infile != nullptr) zor_strlcpy(infile, name.c_str(), PAR_INFILE_LEN);
            return 1;
        }
    }
    return 0;
}

int PAR_out_file(Date* date) {
    const char* out = RES_get("out_file");
    if (out == nullptr || out[0] == '\0') return -1;
    // The output name must not become the current bulletin file name.
    FILE_save_name_conv();
    FILE_set_name(out);
    char name[FILE_NAME_LEN] = "";
    FILE_set_date(date, name);
    FILE_restore_name_conv();
    MESS_print(kInfo, "Writing to: %s\n", name);
    st.ofile.reset(FILE_open(name, "w"));
    if (!st.ofile) MESS_print(kWarn, "Cannot open the output file: %s\n", name);
    return 0;
}

// ---- identifiers and zones ----

int PAR_set_identifier(const char* str) {
    std::vector<std::string> entries;
    if (str != nullptr) {
        std::string s = str;
        size_t start = 0;
        for (;;) {
            size_t comma = s.find(',', start);
            entries.push_back(s.substr(start, comma == std::string::npos ? std::string::npos
                                                                         : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    take_identifiers(entries);
    return 0;
}

int PAR_zone_cmp(const char* line, const char* id) {
    if (id == nullptr || id[0] == '\0') return 1;
    if (line == nullptr || !zone_line(line)) {
        st.zone[0] = '\0';
        return 0;
    }
    char want[4] = "";
    zor_strlcpy(want, id, sizeof want);
    up_string(want);
    const int want_zone = std::strlen(id) > 3 ? std::atoi(id + 3) : -1;

    const int n = (int)std::strlen(line);
    int p = 0;
    while (n - p > 3) {
        const char* g = line + p;
        if (std::isalpha((unsigned char)g[0]) && (g[2] == 'Z' || g[2] == 'C')) {
            std::memcpy(st.zone, g, 3);
            st.zone[3] = '\0';
            up_string(st.zone);
            MESS_print(kTrace, "ZN-ST: %s\n", st.zone);
            p += 3;
        } else if (std::strncmp(g, "ALL", 3) == 0 && (g[3] == '-' || g[3] == '>')) {
            MESS_print(kTrace, "ZN-ALL\n");
            if (std::strcmp(st.zone, want) == 0) {
                MESS_print(kTrace, "FOUND-ALL\n");
                return 1;
            }
            p += 4;
        } else if (std::isdigit((unsigned char)g[0]) && (g[3] == '-' || g[3] == '>')) {
            int num = three_digits(g);
            MESS_print(kTrace, "ZN %d\n", num);
            if (g[3] == '>') {
                int last = n - p > 4 ? three_digits(g + 4) : -1;
                if (std::strcmp(st.zone, want) == 0 && want_zone >= num && want_zone <= last) {
                    MESS_print(kTrace, "FOUND>\n");
                    return 1;
                }
                p += 8;
            } else {
                if (std::strcmp(st.zone, want) == 0 && num == want_zone) {
                    MESS_print(kTrace, "FOUND\n");
                    return 1;
                }
                p += 4;
            }
        } else {
            break;
        }
    }
    return 0;
}

int PAR_identifier(int ind) {
    if (!slot_open(ind)) return -1;
    if (st.numid == -1) {
        int argc = 0;
        char** argv = nullptr;
        RES_getvals("identifier", &argc, &argv);
        std::vector<std::string> entries;
        for (int i = 0; i < argc; i++)
            if (argv[i] != nullptr) entries.emplace_back(argv[i]);
        free_parsed_array(argc, argv);
        take_identifiers(entries);
    }
    sync(ind);
    View& v = st.view;
    trace("ID--", "----", PAR_get_pos(ind));
    if (st.numid == 0) return (v.cur & 4) ? 0 : 1;

    long waits = 0;
    for (;;) {
        Line l;
        if (!v.line.empty()) {
            l.text = v.line;
        } else {
            int r = read_line(ind, &l);
            if (r < 0) {
                v.cur = 4;
                v.line.clear();
                v.header.clear();
                record(ind);
                return -1;
            }
            if (r == 0) {
                // Mode "cont" waits for the file to grow; only the waits
                // count towards giving up.
                if (++waits >= kMaxWaits) {
                    MESS_print(kWarn, "Caught in identifier loop\n");
                    trace("ID-$", "----", PAR_get_pos(ind));
                    record(ind);
                    return 0;
                }
                continue;
            }
            trace("ID-1", l.text.c_str(), PAR_get_pos(ind));
        }
        unsigned long status = examine(l);
        trace("ID-A", l.text.c_str(), PAR_get_pos(ind));
        if (status == 5) {
            v.header = l.text;
            v.line.clear();
            record(ind);
            return 0;
        }
        if (status == 4) {
            v.header.clear();
            v.line.clear();
            record(ind);
            return 0;
        }
        for (const std::string& e : st.ids) {
            if (id_match(l.text.c_str(), e)) {
                v.line = l.text;
                record(ind);
                return 1;
            }
        }
        v.line.clear();
    }
}

// ---- printing ----

int PAR_print(int ind, int flag) {
    if (ind == -1) return -1;
    if (slot_open(ind)) sync(ind);
    View& v = st.view;
    trace("PR--", "----", PAR_get_pos(ind));

    if (st.which == 1) {
        if (flag != 1) {
            // Keep this product as the latest that matched.
            if (!slot_open(ind)) return -1;
            char buf[PAR_LINE_MAX + 1] = "";
            if (with_reader(1, st.output, [&] { return PAR_read(ind, 0, 0, buf); }) < 0) return -1;
            st.saved.valid = true;
            st.saved.offset = PAR_tell(ind);
            st.saved.header = v.header;
            st.saved.line = v.line;
            v.header.clear();
            v.line.clear();
            v.cur = 4;
            record(ind);
            return 1;
        }
        if (!st.saved.valid) return -1;
        // Reopen the file of the saved product at its place. The reader may
        // hand over the first line of the product while doing so.
        PAR_close(ind);
        char buf[PAR_LINE_MAX + 1] = "";
        int r = with_reader(1, 3, [&] { return PAR_read(ind, 1, 0, buf); });
        if (r < 0 || !slot_open(ind)) return -1;
        st.has_pushback = false;
        if (PAR_tell(ind) != st.saved.offset) {
            Line l;
            l.text = buf;
            l.delivered = r == 1;
            l.par_status = r == 1 ? 0 : (unsigned long)PAR_get_status(ind);
            st.pushback = l;
            st.has_pushback = true;
        }
        v.header = st.saved.header;
        v.line = st.saved.line;
        v.cur = 0;
    }

    if (!slot_open(ind)) return -1;
    st.cur_lines = 0;
    st.blank_lines = 0;

    if (!st.output_opened) {
        st.output_opened = true;
        Date d;
        FILE_get_date(&d);
        PAR_out_file(&d);
    }

    if ((st.output & 1) && !v.header.empty()) emit(v.header);

    // The mark: 0 while the first lines are skipped, 1 printing, -1 the
    // product has ended.
    int mark = st.skip ? 0 : 1;
    Line last;
    bool have_last = false;
    auto step = [&](const Line& l) {
        unsigned long status = examine(l);
        bool printable = mark == 1 || (status != 4 && status != 5 && skip_passed());
        if (status != 0) {
            // A line ending in "=" is the product's last line.
            if (status == 2048 && printable && (st.output & 2)) emit(l.text);
            mark = -1;
            return;
        }
        if (printable) mark = 1;
        if (mark == 1 && (st.output & 2)) emit(l.text);
    };

    if (!v.line.empty()) {
        last.text = v.line;
        have_last = true;
        step(last);
        if (mark == -1 && st.numid == 0) v.cur = 4;
    }

    long count = 0;
    int result = 1;
    while (mark != -1) {
        if (++count > kMaxLines) {
            MESS_print(kWarn, "Caught in search loop\n");
            break;
        }
        Line l;
        int r = read_line(ind, &l);
        if (r < 0) {
            v.cur = 4;
            result = -1;
            break;
        }
        if (r == 0) continue;
        v.header.clear();
        trace("PR-1", l.text.c_str(), PAR_get_pos(ind));
        step(l);
        last = l;
        have_last = true;
    }

    if (result == 1 && have_last) {
        if (v.cur == 5) {
            v.header = last.text;
            v.line.clear();
        } else {
            v.line = last.text;
            v.header.clear();
        }
    }
    if (flag == 1) PAR_close(ind);
    trace("PR-$", "----", PAR_get_pos(ind));
    record(ind);
    return result;
}

// ---- test support ----

void PAR_print_reset_module() { st = State{}; }

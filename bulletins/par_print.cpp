// Product extraction: setup from the resources, the output file, the
// identifier test with zone lists, and the product printer.
//
// The bulletin-file layer (par_tool) owns the file slot and every reading
// setting: the setup here sets them there, the identifier test reads the
// slot's lines and leaves its pending heading and line there, and the
// printer prints what the slot's line reader delivers, so the end rules,
// the line limit and the skip rules are applied in one place.

#include "bulletins/par_print.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bulletins/par_print_internal.h"
#include "bulletins/par_tool.h"
#include "bulletins/scanp.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"

namespace {

constexpr long kMaxWaits = 100000;   // one-second waits of mode "cont"
constexpr int kWordMax = 31;         // words of "parse.lup"
constexpr int kInfileMax = PAR_INFILE_LEN - 1;
constexpr int kLine = PAR_LINE_MAX + 1;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr && f != stdout && f != stderr) std::fclose(f);
    }
};

struct State {
    int numid = -1;
    std::vector<std::string> ids;

    std::unique_ptr<FILE, FileCloser> ofile;
    bool output_opened = false;
    char zone[4] = "";
};

constinit State st;

void trace(const char* tag, const char* cand, int ind) {
    char header[kLine], line[kLine];
    PAR_get_header(ind, header);
    PAR_get_line(ind, line);
    MESS_print(M_DEBUG_C, "%s:%3X:%6ld:%-20.20s:%-10.10s:%-10.10s:\n", tag, (unsigned)PAR_get_status(ind),
               PAR_get_pos(ind), cand, header, line);
}

bool slot_open(int ind) { return ind == 0 && PAR_tell(ind) >= 0; }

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
    MESS_print(M_PRINT_A, "%s\n", text.c_str());
    if (st.ofile) {
        std::fprintf(st.ofile.get(), "%s\n", text.c_str());
        std::fflush(st.ofile.get());
    }
}

// The parameter words that choose end rules, skip rules, the search mode
// and what is delivered; they set the bulletin-file layer's settings.
void parameter_word(const char* w) {
    int n = (int)std::strlen(w);
    auto number_after = [&](int def) { return n == 4 ? def : std::atoi(w + (n > 5 ? 5 : n)); };
    if (stricmp(w, "dollar") == 0) {
        PAR_set_end(PAR_get_end() | PAR_ST_DOLLAR);
    } else if (stricmp(w, "blank") == 0) {
        PAR_set_end(PAR_get_end() | PAR_ST_BLANK);
    } else if (stricmp(w, "3blank") == 0) {
        PAR_set_end(PAR_get_end() | PAR_ST_BLANK3);
    } else if (stricmp(w, "equal") == 0) {
        PAR_set_end(PAR_get_end() | PAR_ST_EQUAL);
    } else if (strnicmp(w, "line", 4) == 0 && n >= 4) {
        PAR_set_end(PAR_get_end() | PAR_ST_LIMIT);
        PAR_set_max_lines(number_after(1));
    } else if (stricmp(w, "skip_blank") == 0) {
        PAR_set_skip(PAR_get_skip() | PAR_ST_BLANK);
    } else if (strnicmp(w, "skip", 4) == 0 && n >= 4) {
        PAR_set_skip(PAR_get_skip() | PAR_ST_LIMIT);
        PAR_set_skip_lines(number_after(1));
    } else if (stricmp(w, "first") == 0) {
        PAR_set_flag(-1);
    } else if (stricmp(w, "last") == 0) {
        PAR_set_flag(1);
    } else if (stricmp(w, "cont") == 0) {
        PAR_set_flag(2);
    } else if (stricmp(w, "hdr") == 0) {
        PAR_set_output(1);
    } else if (stricmp(w, "prod") == 0) {
        PAR_set_output(2);
    } else if (stricmp(w, "hdr+prod") == 0) {
        PAR_set_output(3);
    }
    // Other words belong to other modules.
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
    for (int i = 0; i < argc; i++)
        if (argv[i] != nullptr) parameter_word(argv[i]);
    free_parsed_array(argc, argv);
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

    std::string raw;
    TextLines lines(f.get());
    while (lines.next(raw)) {
        std::vector<std::string> words = zor_words(raw.c_str());
        if (words.size() < 2) continue;
        std::string prefix = words[0], name = words[1];
        if ((int)prefix.size() > kWordMax) {
            MESS_print(M_WARN, "parse.lup: prefix cut to %d characters: %s\n", kWordMax, prefix.c_str());
            prefix.resize(kWordMax);
        }
        if ((int)name.size() > kInfileMax) {
            MESS_print(M_WARN, "parse.lup: file name cut to %d characters: %s\n", kInfileMax,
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
    // The output name is expanded by its own convention: it must not become
    // the current bulletin file name.
    char name[FILE_NAME_LEN] = "";
    if (FILE_expand(out, date, name) < 0) {
        // Refused whole (told where it was made): not the standard output.
        MESS_print(M_WARN, "Cannot open the output file: its name is longer than %d characters\n", FILE_NAME_LEN - 1);
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return 0;
    }
    MESS_print(M_MESS, "Writing to: %s\n", name);
    st.ofile.reset(FILE_open(name, "w"));
    if (!st.ofile) MESS_print(M_WARN, "Cannot open the output file: %s\n", name);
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
            MESS_print(M_DEBUG_C, "ZN-ST: %s\n", st.zone);
            p += 3;
        } else if (std::strncmp(g, "ALL", 3) == 0 && (g[3] == '-' || g[3] == '>')) {
            MESS_print(M_DEBUG_C, "ZN-ALL\n");
            if (std::strcmp(st.zone, want) == 0) {
                MESS_print(M_DEBUG_C, "FOUND-ALL\n");
                return 1;
            }
            p += 4;
        } else if (std::isdigit((unsigned char)g[0]) && (g[3] == '-' || g[3] == '>')) {
            int num = three_digits(g);
            MESS_print(M_DEBUG_C, "ZN %d\n", num);
            if (g[3] == '>') {
                int last = n - p > 4 ? three_digits(g + 4) : -1;
                if (std::strcmp(st.zone, want) == 0 && want_zone >= num && want_zone <= last) {
                    MESS_print(M_DEBUG_C, "FOUND>\n");
                    return 1;
                }
                p += 8;
            } else {
                if (std::strcmp(st.zone, want) == 0 && num == want_zone) {
                    MESS_print(M_DEBUG_C, "FOUND\n");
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
    trace("ID--", "----", ind);
    if (st.numid == 0) return (PAR_get_status(ind) & PAR_ST_NEW) ? 0 : 1;

    long waits = 0;
    char cand[kLine];
    for (;;) {
        if (PAR_get_line(ind, cand) == 0) {
            int r = PAR_read_line(ind, cand);
            if (r < 0) {
                PAR_set_line(ind, "");
                PAR_set_header(ind, "");
                return -1;
            }
            if (r == 0) {
                // Mode "cont" waits for the file to grow; only the waits
                // count towards giving up.
                if (++waits >= kMaxWaits) {
                    MESS_print(M_WARN, "Caught in identifier loop\n");
                    trace("ID-$", "----", ind);
                    return 0;
                }
                continue;
            }
            trace("ID-1", cand, ind);
        }
        PAR_end(ind, cand);
        trace("ID-A", cand, ind);
        const int status = PAR_get_status(ind);
        if (status == PAR_ST_HEADING) {
            // The heading of the next product: the next search finds it.
            PAR_set_header(ind, cand);
            PAR_set_line(ind, "");
            return 0;
        }
        if (status == PAR_ST_NEW) {
            PAR_set_header(ind, "");
            PAR_set_line(ind, "");
            return 0;
        }
        // Other ends do not stop the scan. A matching line is left pending,
        // so that the printer prints it first.
        for (const std::string& e : st.ids) {
            if (id_match(cand, e)) {
                PAR_set_line(ind, cand);
                return 1;
            }
        }
        PAR_set_line(ind, "");
    }
}

// ---- printing ----

int PAR_print(int ind, int flag) {
    trace("PR--", "----", ind);
    if (ind == -1) return -1;

    if (PAR_get_flag() == 1) {
        if (flag != 1) {
            // Mode "last": reading keeps this product as the latest that
            // matched; it is printed by a later call with flag 1.
            char buf[kLine];
            if (PAR_read(ind, 0, 0, buf) < 0) return -1;
            PAR_set_status(ind, PAR_ST_NEW);
            return 1;
        }
        if (PAR_reopen_saved() < 0) return -1;
    }

    if (!slot_open(ind)) return -1;
    PAR_reset_counts(ind);

    if (!st.output_opened) {
        st.output_opened = true;
        Date d;
        PAR_get_date(ind, &d);
        PAR_out_file(&d);
    }

    const int output = PAR_get_output();
    char text[kLine];

    // A pending line that ends a product (the end of one printed before)
    // leaves nothing to print but the heading; without identifiers the
    // status then asks for a new search.
    if (PAR_get_line(ind, text) == 1) {
        PAR_end(ind, text);
        if (PAR_get_status(ind) != 0) {
            if ((output & 1) && PAR_get_header(ind, text) == 1) emit(text);
            if (st.numid == 0) PAR_set_status(ind, PAR_ST_NEW);
            if (flag == 1) PAR_close(ind);
            trace("PR-$", "----", ind);
            return 1;
        }
    }

    // The line reader delivers the heading, the pending line and the text
    // lines as the settings ask, and keeps the line that ends the product.
    int result = 1;
    long waits = 0;
    for (int num = 0;;) {
        int r = PAR_read(ind, flag, num, text);
        if (r == 1) {
            emit(text);
            num++;
            continue;
        }
        if (r < 0) {
            result = -1;
            break;
        }
        // A wait of mode "cont" reads nothing: the last line read begins
        // where the file stands. Only waits count towards giving up.
        if (PAR_get_flag() == 2 && PAR_get_status(ind) == PAR_ST_NEW && PAR_tell(ind) >= 0 &&
            PAR_get_pos(ind) == PAR_tell(ind)) {
            if (++waits >= kMaxWaits) {
                MESS_print(M_WARN, "Caught in search loop\n");
                break;
            }
            continue;
        }
        // The product ended; a last line ending in "=" comes with the end.
        if (text[0] != '\0' && (output & 2)) emit(text);
        break;
    }

    if (flag == 1) PAR_close(ind);
    trace("PR-$", "----", ind);
    return result;
}

// ---- test support ----

void PAR_print_reset_module() { st = State{}; }

ZOR_RESET_REGISTER(302, PAR_print_reset_module)

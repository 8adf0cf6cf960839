// Weather symbols from the symbol file and sky-cover circles.
//
// The symbol file stays open once opened. Its key index (key text and the
// file offset where the key's strokes begin) is built at the first use after
// an open; each symbol's strokes are read and checked at its first use and
// kept, so that a plot of many stations reads the file once. A symbol whose
// drawing is faulty is refused with one warning and draws nothing.
#include "contour/wx_symb.h"
#include "contour/wx_symb_internal.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/zstring.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_tool.h"

namespace {

constexpr int kMaxSymbols = 100;
constexpr int kKeyLen = 14;     // longest key and closing token
constexpr int kMaxPoints = 20;  // points of one stroke
constexpr int kTokenKeep = 64;  // characters of a token kept for reading
const char* const kDefaultFile = "wx.smb";

enum class State { unread, ready, refused };

struct Symbol {
    State state = State::unread;
    bool bad_key = false;  // the key itself is faulty: the symbol is refused
    std::vector<WX_stroke> strokes;
};

char filename[FILE_NAME_LEN] = "";  // name passed in, or the path that failed
// The paths already told of as not opening: the default file is tried at
// every use, and told of once.
std::set<std::string> told;
ZOR_CONSTINIT std::string full_path;  // path of the open file, for messages
FILE* ifile = nullptr;
int init = 0;
char wx[kMaxSymbols][kKeyLen + 1];
long loc[kMaxSymbols];
int ind = 0;
Symbol symbols[kMaxSymbols];

bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void close_file() {
    if (ifile != nullptr) std::fclose(ifile);
    ifile = nullptr;
    init = 0;
    ind = 0;
    for (Symbol& s : symbols) s = Symbol();
}

// A text fit for a message: control bytes shown as '?'.
std::string printable(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    return out;
}

void warn(const char* key, const std::string& why) {
    MESS_print(M_WARN_C, "WX_symb: %s: symbol %s: %s\n", full_path.c_str(), printable(key).c_str(), why.c_str());
}

// What next_token found.
enum class Next { token, dollar, end };

// Reads the next token: a run of characters up to a blank, a '$' (left for
// the next call) or the end of the file. At most kTokenKeep characters are
// kept in `tok`; `len` receives the whole length.
Next next_token(FILE* f, std::string& tok, size_t& len, long* pos) {
    int c;
    do {
        c = std::getc(f);
    } while (c != EOF && blank(c));
    if (c == EOF) return Next::end;
    if (c == '$') return Next::dollar;
    tok.clear();
    len = 0;
    while (c != EOF && !blank(c) && c != '$') {
        if (tok.size() < (size_t)kTokenKeep) tok += (char)c;
        len++;
        c = std::getc(f);
    }
    if (pos != nullptr) *pos = std::ftell(f) - (c != EOF ? 1 : 0);
    if (c == '$') std::ungetc(c, f);
    return Next::token;
}

// One decimal number filling [b, e): true with *v finite.
bool read_number(const char* b, const char* e, float* v) {
    if (b < e && *b == '+') b++;
    if (b == e) return false;
    for (const char* p = b; p < e; p++)
        if (!(std::isdigit((unsigned char)*p) || *p == '.' || *p == '-' || *p == '+' || *p == 'e' || *p == 'E'))
            return false;
    auto r = std::from_chars(b, e, *v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(*v);
}

// A token read as a point "x,y": 1 a point of two finite numbers; -1 a
// token that begins as a point (a number and a comma) but is none; 0 any
// other token.
int read_point(const std::string& tok, size_t len, Gpt* p) {
    size_t comma = tok.find(',');
    if (comma == std::string::npos || comma == 0) return 0;
    // Does the part before the comma read as a number of any kind
    // (including nan, inf and numbers out of range)?
    const char* b = tok.data();
    const char* e = b + comma;
    if (*b == '+' || *b == '-') b++;
    float v;
    auto r = std::from_chars(b, e, v);
    if (r.ptr != e || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)) return 0;
    if (len > tok.size()) return -1;
    float x, y;
    if (!read_number(tok.data(), tok.data() + comma, &x) ||
        !read_number(tok.data() + comma + 1, tok.data() + tok.size(), &y))
        return -1;
    p->x = x;
    p->y = y;
    return 1;
}

// Builds the key index from the file's start.
void build_index() {
    init = 1;
    ind = 0;
    std::clearerr(ifile);
    if (std::fseek(ifile, 0, SEEK_SET) != 0) return;
    std::string tok;
    size_t len = 0;
    for (;;) {
        long pos = 0;
        Next n = next_token(ifile, tok, len, &pos);
        if (n == Next::end) break;
        if (ind == kMaxSymbols) {
            MESS_print(M_WARN_C, "WX_symb: %s: more than %d symbols; %s and the ones after it are not indexed\n",
                       full_path.c_str(), kMaxSymbols, n == Next::token ? printable(tok).c_str() : "\"$\"");
            break;
        }
        Symbol& s = symbols[ind];
        s = Symbol();
        if (n == Next::dollar) {
            // "$" where a key should stand: a symbol without a key.
            wx[ind][0] = '\0';
            loc[ind] = std::ftell(ifile);
            std::ungetc('$', ifile);
            MESS_print(M_WARN_C, "WX_symb: %s: a symbol without a key\n", full_path.c_str());
            s.bad_key = true;
        } else {
            std::string key = tok.substr(0, kKeyLen);
            zor_strlcpy(wx[ind], printable(key).c_str(), (int)sizeof wx[ind]);
            loc[ind] = pos;
            if (len > (size_t)kKeyLen) {
                warn(wx[ind], "the key is longer than 14 characters");
                s.bad_key = true;
            } else if (printable(tok) != tok) {
                warn(wx[ind], "the key holds control characters");
                s.bad_key = true;
            }
        }
        if (s.bad_key) s.state = State::refused;
        ind++;
        // Everything up to the next '$' belongs to the symbol.
        int c;
        while ((c = std::getc(ifile)) != EOF && c != '$') {
        }
        if (c == EOF) break;
    }
    if (ind == 0) MESS_print(M_WARN_C, "WX_symb: %s: the file holds no symbols\n", full_path.c_str());
}

// Reads and checks the strokes of symbol i. A faulty drawing (a point that
// is not two finite numbers, a stroke without its closing token, a closing
// token over 14 characters, no "$" at the end, no stroke at all) refuses the
// symbol with a warning. A stroke of more than 20 points, and a token where a
// stroke's first point should stand, are warned about and drawn as read:
// the 21st point closes the stroke; the stray token ends the drawing.
void read_symbol(int i) {
    Symbol& s = symbols[i];
    s.state = State::refused;
    std::clearerr(ifile);
    if (std::fseek(ifile, loc[i], SEEK_SET) != 0) {
        warn(wx[i], "its strokes cannot be read; it is not drawn");
        return;
    }
    std::string fault, stray;
    bool long_stroke = false;
    std::vector<WX_stroke> strokes;
    std::string tok;
    size_t len = 0;
    Next n = Next::token;
    for (;;) {
        WX_stroke st{false, {}};
        bool closed = false;
        while ((n = next_token(ifile, tok, len, nullptr)) == Next::token) {
            Gpt p;
            int k = read_point(tok, len, &p);
            if (k < 0 && fault.empty()) fault = "the point \"" + printable(tok) + "\" is not two finite numbers";
            if (k == 1 && st.pts.size() < (size_t)kMaxPoints) {
                st.pts.push_back(p);
                continue;
            }
            // A token that is no point closes the stroke; so does the 21st
            // point, as a polyline.
            if (k == 1) long_stroke = true;
            closed = true;
            break;
        }
        if (st.pts.empty()) {
            if (closed) stray = tok;
            break;
        }
        if (!closed) {
            if (fault.empty()) fault = "a stroke has no closing token";
            break;
        }
        if (len > (size_t)kKeyLen && fault.empty()) fault = "a closing token is longer than 14 characters";
        st.fill = tok[0] == 'F';
        strokes.push_back(std::move(st));
    }
    if (fault.empty() && n == Next::end) fault = "no \"$\" ends it";
    if (fault.empty() && strokes.empty())
        fault = stray.empty() ? "it has no strokes" : std::string("\"").append(printable(stray)) + "\" stands where a point should";
    if (!fault.empty()) {
        warn(wx[i], fault + "; it is not drawn");
        return;
    }
    if (long_stroke) warn(wx[i], "a stroke of more than 20 points is closed by its 21st point");
    if (!stray.empty())
        warn(wx[i], std::string("\"").append(printable(stray)) + "\" stands where a point should; the strokes after it are not drawn");
    s.strokes = std::move(strokes);
    s.state = State::ready;
}

// The symbol WX_symb draws for str, or nullptr; `key` receives its index.
const Symbol* find_symbol(const char* str, int* key) {
    if (ifile == nullptr) WX_symb_file(nullptr);
    if (ifile == nullptr || str == nullptr || str[0] == '\0' || str[0] == ' ') return nullptr;
    if (init == 0) build_index();
    for (int i = 0; i < ind; i++) {
        int n = (int)std::strlen(wx[i]);
        if (n == 0 || strnicmp(wx[i], str, n) != 0) continue;
        // strnicmp stops at the text's end: the whole key must be matched.
        if ((int)strnlen(str, (size_t)n) < n) continue;
        if (symbols[i].state == State::unread) read_symbol(i);
        *key = i;
        return symbols[i].state == State::ready ? &symbols[i] : nullptr;
    }
    return nullptr;
}

void draw(const WX_stroke& st, std::vector<Gpt>& pts) {
    if (st.fill) {
        gfill_area((Gint)pts.size(), pts.data());
        return;
    }
    // A one-point polyline is a dot.
    if (pts.size() == 1) pts.push_back(pts[0]);
    gpolyline((Gint)pts.size(), pts.data());
}

}  // namespace

void wx_symb_reset_module() {
    close_file();
    filename[0] = '\0';
    full_path.clear();
    told.clear();
}
ZOR_RESET_REGISTER(705, wx_symb_reset_module)

int WX_symb_file(const char* file) {
    if (ifile != nullptr && file != nullptr && stricmp(file, filename) == 0) return -1;
    const char* name = file != nullptr ? file : kDefaultFile;
    char full[FILE_NAME_LEN];
    const char* path = FILE_add_path(RES_get("file_path"), name, full);
    close_file();
    // Only a plain file serves: never a command, a standard stream, a
    // directory or a device.
    FILE* f = nullptr;
    const char* why = nullptr;
    if (path != nullptr && FILE_is_dir(full))
        why = "is a directory";
    else if (path != nullptr && FILE_is_device(full))
        why = "is a device, not a file";  // which may never end
    else if (path != nullptr && !FILE_is_stdio(full))
        f = FILE_open(full, "r");
    if (f == nullptr) {
        const char* dir = RES_get("file_path");
        std::string tried = path != nullptr ? std::string(full) : std::string(dir ? dir : "") + "/" + name;
        zor_strlcpy(filename, tried.c_str(), (int)sizeof filename);
        if (told.insert(tried).second) {
            if (why != nullptr)
                MESS_print(M_WARN_C, "WX_symb_file: %s %s\n", tried.c_str(), why);
            else
                MESS_print(M_WARN_C, "WX_symb_file: Unable to open file: %s\n", tried.c_str());
        }
        return -1;
    }
    ifile = f;
    full_path = full;
    zor_strlcpy(filename, name, (int)sizeof filename);
    init = 0;
    return 0;
}

int wx_symb_lookup(const char* str, std::string* key, std::vector<WX_stroke>* strokes) {
    int i = -1;
    const Symbol* s = find_symbol(str, &i);
    if (s == nullptr) return 0;
    if (key != nullptr) *key = wx[i];
    if (strokes != nullptr) *strokes = s->strokes;
    return 1;
}

std::vector<std::string> wx_symb_keys() {
    std::vector<std::string> keys;
    if (ifile == nullptr) WX_symb_file(nullptr);
    if (ifile == nullptr) return keys;
    if (init == 0) build_index();
    for (int i = 0; i < ind; i++) keys.push_back(wx[i]);
    return keys;
}

int WX_symb(float x, float y, const char* str, float sz) {
    // A place or size that is no finite number draws nothing.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sz)) return 0;
    int i = -1;
    const Symbol* s = find_symbol(str, &i);
    if (s == nullptr) return 0;
    int hor = 0, ver = 0;
    GPH_get_text_align(&hor, &ver);
    if (hor == GRIGHT_HOR)
        x -= sz;
    else if (hor == GCENTER_HOR)
        x -= sz / 2;
    if (ver == GTOP_VERT || ver == GCAP_VERT)
        y -= sz;
    else if (ver == GHALF_VERT)
        y -= sz / 2;
    std::vector<Gpt> pts;
    for (const WX_stroke& st : s->strokes) {
        pts.clear();
        for (const Gpt& p : st.pts) pts.push_back({x + p.x * sz, y + p.y * sz});
        draw(st, pts);
    }
    return 1;
}

std::vector<WX_stroke> wx_cloud_strokes(float xc, float yc, float rad, char cover) {
    auto at = [&](double deg) {
        double a = deg * M_PI / 180.0;
        return Gpt{(float)(xc + rad * std::cos(a)), (float)(yc + rad * std::sin(a))};
    };
    // Points every 30 degrees from `from` to `to`, both included.
    auto arc = [&](int from, int to) {
        std::vector<Gpt> v;
        for (int a = from; a <= to; a += 30) v.push_back(at(a));
        return v;
    };
    const Gpt centre = {xc, yc};
    std::vector<WX_stroke> out;
    auto fill = [&](std::vector<Gpt> v) { out.push_back({true, std::move(v)}); };
    auto line = [&](std::vector<Gpt> v) { out.push_back({false, std::move(v)}); };

    // Filled parts first, so that the outline stays on top.
    switch (cover) {
        case '2':
        case 'S':
        case '3': {
            std::vector<Gpt> v = arc(0, 90);
            v.push_back(centre);
            v.push_back(at(0));
            fill(v);
            break;
        }
        case '4':
        case '5': {
            std::vector<Gpt> v = arc(-90, 90);
            v.push_back(at(-90));
            fill(v);
            break;
        }
        case '6':
        case 'B': {
            std::vector<Gpt> v = arc(-180, 90);
            v.push_back(centre);
            v.push_back(at(180));
            fill(v);
            break;
        }
        case '7': {
            fill({at(-75), at(-60), at(-30), at(0), at(30), at(60), at(75), at(-75)});
            fill({at(105), at(120), at(150), at(180), at(210), at(240), at(255), at(105)});
            break;
        }
        case '8':
        case 'O':
            fill(arc(0, 360));
            return out;
        default:
            break;
    }
    line(arc(0, 360));
    switch (cover) {
        case '0':
        case 'C':
        case 'b':
        case 'o':
        case 's':
        case 'x':
        case '2':
        case 'S':
        case '4':
        case '6':
        case 'B':
        case '7':
            break;
        case '1':
        case 'F':
            line({at(90), at(270)});
            break;
        case '3':
            line({centre, at(270)});
            break;
        case '5':
            line({centre, at(180)});
            break;
        case '9':
        case 'X':
            line({at(45), at(225)});
            line({at(135), at(315)});
            break;
        default: {
            const float a = 0.7f * rad;
            line({{xc - a, yc - a}, {xc - a, yc + a}, {xc, yc}, {xc + a, yc + a}, {xc + a, yc - a}});
            break;
        }
    }
    return out;
}

int WX_cloud(float x_center, float y_center, float rad, char cover) {
    if (!std::isfinite(x_center) || !std::isfinite(y_center) || !std::isfinite(rad)) return 0;
    std::vector<WX_stroke> strokes = wx_cloud_strokes(x_center, y_center, rad, cover);
    bool solid = false;
    for (WX_stroke& st : strokes) {
        if (st.fill && !solid) {
            gset_fill_int_style(GSOLID);
            solid = true;
        }
        draw(st, st.pts);
    }
    return 0;
}

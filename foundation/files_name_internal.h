// Shared state of the naming-convention, matching and selection files of the
// file module, and their test support.
#ifndef ZOR_FILES_NAME_INTERNAL_H
#define ZOR_FILES_NAME_INTERNAL_H

#include <array>
#include <string>

#include "foundation.h"
#include "foundation/files.h"

namespace zor_files {

struct NameState {
    char filename[FILE_NAME_LEN] = "";  // the current file name
    int filename_type = 0;              // 1 literal, 0 built from the template
    std::string conv;                   // file-name template ("" none)
    std::string hconv;                  // header template ("" none)
    int header = 0;                     // 1 while the header template is expanded
    int late_off = 3600;                // seconds between files of the convention
    int min_size = 0;                   // minimum size from the convention line
    int rmin_size = 0;                  // minimum size imposed by a caller
    std::string ext;                    // extension of the data type (%e)
    char ext_info[FILE_EXT_INFO_LEN] = "";
    int file_type = 0;                  // 0: "#date" suffix, 1: qualifier tail
    // file time override
    Date set = {ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, 0};
    std::string set_suffix;   // the "#date" suffix that set it last
    std::string set_refused;  // a text refused for it ("" none)
    // date of the last name expanded or matched
    Date file_date = {ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    int key_init = 0;
    std::array<std::string, 256> keys;
    int slate_off = 3600;
    std::string sconv, shconv;
    std::string sfilename;
    int sfilename_type = 0;
    // The last current-time text asked for the latest file and none of
    // the file periods searched held one (the name is the last tried).
    bool latest_missed = false;
    std::string latest_first, latest_last;  // the first and last names tried
};

// The module's current convention, name and date: the state that the
// FILE_* functions work on. A FILE_namer holds a state of its own.
NameState& state();

// Longest file name kept.
constexpr size_t kNameMax = FILE_NAME_LEN - 1;

// Copies name into out (FILE_NAME_LEN bytes), cut with a warning naming
// `who` when it is too long. out may be the module's current-name text.
void put_name(char* out, const std::string& name, const char* who);
// Sets the file name of s (cut with a warning when too long).
void set_current(NameState& s, const std::string& name, const char* who);

// Sets template key `key` of s (cut at FILE_KEY_LEN - 1, blanks as '_').
void set_key(NameState& s, char key, const char* str);
// Value of a template key of s as it stands in a name ("" when empty): a
// path separator, a run of points, a value of points only and a leading
// '~' are written as '_', so that no key leads a name out of its folder.
// The same cleaning applies to a key cut to a width (key_text).
std::string key(const NameState& s, char k);
// What a code letter of a file-name template stands for.
enum class Code {
    percent,     // %% : "%"
    year,        // %Y : four-digit year
    year2,       // %y : two-digit year
    month,       // %m : two-digit month
    month_name,  // %b : "jan" .. "dec"
    day,         // %d : day of month
    julian,      // %j : day of year
    hour,        // %h
    minute,      // %n
    ext,         // %e : extension of the data type
    resource,    // %{name} : value of a resource
    directory,   // %C %D %F ... : a directory resource
    key          // any other letter: a template key
};

// One row of the table of template codes, which the expansion, the matching
// of given names and the listing of files all read.
struct CodeInfo {
    char letter;
    Code kind;
    int width;             // characters of a date field, written and read
    const char* glob;      // wildcard that stands for the field in a listing
    int unit;              // seconds of a file period per count of the code (d j h n), else 0
    const char* resource;  // the resource of a directory code
};
// The row of a code letter; the key row for a letter that no row holds.
const CodeInfo& code_info(char letter);
// Directory resource of a template code letter (C D F R G W I T M S), NULL
// when the letter is no directory code.
const char* dir_resource(char code);
// Reads a date suffix "YYYY[MM[DD[HH[MM]]]]" (each field only while digits
// follow) into the fields of d that were read; returns the characters used.
int read_date_digits(const char* text, Date* d);
// Why the text of a date suffix makes no date ("hour 24 is past 23",
// "11/2026 has no day 31", text left over, a count of digits that is no
// whole field): "" when it is one, whose fields are then read into d.
std::string date_digits_fault(const char* text, Date* d);
// Sequence state back to the start.
void reset_sequence();
// Updates late_off for a day (unit 86400), hour (3600) or minute (60) code
// of spacing n; a negative override of that field sets it to its step.
void note_period(NameState& s, int over, int n, int unit, bool day_code);
// Text of a key code of s: the whole key ("0" when empty) or, with a width,
// exactly `width` characters; cleaned as key() cleans, after the cut, so
// that no part of a key that the cut leaves is made of points alone.
std::string key_text(const NameState& s, char k, bool has_width, int width);

// One "%[width]code" of a template.
struct TemplateCode {
    bool has_width;  // digits stood between '%' and the code
    int n;           // the width (0 without digits; kept below 10000)
    char code;       // the code letter
    bool complete;   // false when the template ended before the code letter
};
// Reads the code whose '%' stands just before tmpl[*t]; *t moves past the
// code letter (to the end when the template ends before it).
TemplateCode read_code(const std::string& tmpl, size_t* t);
// Width of a key code of width n, at most the longest file name.
int key_width(int n);
// Position of the directory part of name that holds `count` separators
// ('/', or ':' as the second character), counted from its end; -1 when
// count is 0 or the name has no separator.
long directory_mark(const std::string& name, int count);

// The operations of the FILE_* naming functions on a given state; the public
// functions run them on state(), a FILE_namer on its own.
int select_conv(NameState& s, const char* type);
int expand(NameState& s, const Date* datim, char* out_file, const char* who);
int hdr_set_date(NameState& s, const Date* datim, char* out_file);
int set_file(NameState& s, const char* file, char* out_file);
long set_current_time(NameState& s, const char* cur, char* filename);

}  // namespace zor_files

// Test support: every naming, matching and selection state back to its
// value at program start (no convention, no keys, no override).
void FILE_reset_name_module();

#endif

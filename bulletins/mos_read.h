// MOS bulletin decoding: model selection, the bulletin-file handle shared
// by every MOS decoder, the report initialisers and the surface decoder.
#ifndef ZOR_MOS_READ_H
#define ZOR_MOS_READ_H

#include <functional>
#include <string>

#include "bulletins.h"

// Model selection from the resources model, in_file and parameter.
int MOS_in_file(void);
// Printer options taken from the resource parameter ("full", "prdash").
int MOS_get_output(void);
int MOS_get_miss_dash(void);

// Bulletin-file handle. MOS_open sets the blank-line end rule and opens the
// file of date; returns the index (0) or -1.
int MOS_open(Date* date);
int MOS_close(int ind);
int MOS_rewind(int ind);
int MOS_position(int ind, long pos);
// Counts the successful MOS_open calls. A decoder that remembers a station
// number and file position between calls forgets them when this changes,
// so that no position of an earlier file is read in a new one.
long MOS_get_open_count(void);
// Times a bulletin file was opened, rewound or positioned: a reader that
// goes through a file's reports in passes sees a new pass by its change.
long MOS_get_start_count(void);

// Report initialisers: every value slot to -9999, identification kept.
int MOS_initialize(MOS_report* report);
int MOSU_initialize(MOSU_report* report);
int MOSM_initialize(MOSM_report* report);

// Surface MOS decoder (NGM, ETA, NAM, AVN, GFS, MRF, GFSX). type 26
// decodes the rows, other types only locate the station block. Returns 0
// when a station block was found, -1 when there is none. Reports have 19
// columns for NGM, 21 for AVN and GFS, 15 for MRF and GFSX; ETA and NAM
// have 19, or 21 (hours 66 and 72) when the block's hour or temperature
// row goes on behind the 19th column.
int MOS_read(int ind, MOS_report* report, int type, int* statnum);

// The date of a tag line's text after "GUIDANCE": "m/d/yyyy hhmm" (a
// year of two digits counts by the date rules: 97 is 1997, 05 is 2005).
// 1 with *date (may be NULL), 0 when the text gives no date or one that
// no calendar has ("2/30/2020", "13/45/2023", "99/99/9999 9900").
int MOS_guidance_date(const char* text, Date* date);

// What a bulletin file's "GUIDANCE" tag lines of a model say of its date.
struct MOS_guidance {
    int count = 0;      // tag lines whose date reads
    Date first{};       // the first of them (year -9999 when none)
    Date other{};       // the first date that differs from it (year -9999 when all agree)
    char other_id[16] = "";  // the station of that line
    char bad[96] = "";  // the first tag line with digits behind "GUIDANCE" whose date does not read ("" when none)
};
// Fills *g from the file; returns g->count, -1 when the file cannot be
// read.
int MOS_guidance_scan(const char* filename, int model, MOS_guidance* g);

// The dates of a bulletin file's own "GUIDANCE m/d/yyyy hhmm UTC" tag
// lines of the model (any MOS guidance line for a model without a tag
// text): *first the first report's, *other the first date that differs
// from it with the id of its station (year -9999 and "" when all agree).
// Returns the number of dated tag lines, -1 when the file cannot be read.
int MOS_guidance_dates(const char* filename, int model, Date* first, Date* other, char* other_id, int id_size);

// A line that begins with SOH or ETX ends its product, wherever it
// stands. Behind such a line (the line the last read ended its product
// at), the blocks the rest of the product still held, up to the next
// heading of `pattern` or the end of the file: their count, and the first
// one's line (as is_block took it) in *first. The slot is left as it was,
// its status PAR_ST_NEW, so that the caller's search goes on from there.
int MOS_blocks_behind(int ind, const char* pattern, const std::function<bool(const char* line, int len)>& is_block,
                      std::string* first);

// ---- upper-air and extended decoders ----
// Upper-air MOS decoder (codes 4, 8, 10): two stations side by side on each
// line group, the even station number from column 0, the odd one from
// column 36. Extended-range MOS decoder (codes 5, 6). Arguments and results
// as MOS_read.
int MOSU_read(int ind, MOSU_report* report, int type, int* statnum);
int MOSM_read(int ind, MOSM_report* report, int type, int* statnum);
// ---- end upper-air and extended decoders ----

#endif

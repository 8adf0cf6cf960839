#ifndef ZOR_STATION_MOS_PLT_INTERNAL_H
#define ZOR_STATION_MOS_PLT_INTERNAL_H

#include "foundation.h"
#include "foundation/files.h"
#include "variables.h"

// State shared by the driver (which opens the bulletin file and sets the
// date and model on every entry) and the data source (which reads it).
namespace mos_plt {
extern int cvt_fd;     // the open bulletin file, -1 when none
extern int stat_num;   // reports read in the run, never reset
extern Date file_date; // date of the bulletin file; hour = cycle
extern int model;      // MOS model code (flag 4)
// The bulletin file chosen at start-up, opened for every frame whatever
// its name; "" before one is chosen.
extern char file_name[FILE_NAME_LEN];
// The bulletin file as the user named it, for messages: "the standard
// input" where file_name is the kept copy of a stream; "" when it is
// file_name itself.
extern char shown_name[FILE_NAME_LEN];
// The name messages give the bulletin file by.
const char* shown();

// What the last read_report call found of its station: plotted, left out
// by the priority threshold, or not in the station table of the domain;
// and the id it was looked for by (with "K" before it when `k_prefix`).
enum class Found { used, priority, not_in_table };
extern Found found;
extern char found_id[16];
extern bool k_prefix;

// Whether the check of the file found the station list to lack the
// station of report id `id`, one that `identifier` selects: its reports
// are given out as DATA_REPORT_UNPLACED.
bool unplaced(const char* id);

// Whether item var of reports of kind `kind` is a maximum or minimum
// (maxt, mint, dmaxt, dmint) that the bulletin's cycle gives none of: at
// a cycle other than 0 and 12 UTC the extremes row is read as extt only.
bool extremes_off_cycle(int kind, const VAR_data* var);

// Passes over the surface reports that decoded the bulletin file rather
// than taking the reports kept from an earlier pass.
long surface_decodes();
} // namespace mos_plt

#endif

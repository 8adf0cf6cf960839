// Grid file kinds named by words of the resources "in_file", "input" and
// "out_file": one table of the words, and the kind of grid file to read
// and the kind to write, each in its own slot. Flag 17 (FL_grid_kind)
// mirrors the slot set last, as programs and scripts read it.
//
// The table lives here, below every module that reads these resources
// (surface input, grid input and output, station analyses).
#ifndef ZOR_GRID_KIND_H
#define ZOR_GRID_KIND_H

// Kinds of grid input (the codes flag 17 takes for them).
enum class GridIn { none = 0, zor = 3, cdf = 12, grib = 23 };

// Kinds of grid output: the grid file types written (GRD_TYPE_*).
enum class GridOut { none = 0, zor = 2, zorb = 3, cdf = 11, grib = 21 };

// One word naming a grid file kind.
struct GridKindWord {
    const char* word;
    GridIn in;          // the input kind it names; none: not an input word
    bool in_whole;      // as input only the whole word names the kind, not a word beginning with it
    GridOut out;        // the grid file type it writes
    const char* conv;   // the naming convention of its output after the writer's prefix ("zor" in "grd_zor")
    bool stations;      // station data (surface input, analyses) may be in this kind
};

// The word of the table that `w` begins with (case-insensitive), longest
// first; NULL for none.
const GridKindWord* GRID_kind_word(const char* w);
// The word naming an input kind that `w` is, or begins with where the
// table allows it (whole: only whole words count); NULL for none.
const GridKindWord* GRID_in_word(const char* w, bool whole);

// The kind of grid files to read (none: sniffed from their first bytes)
// and to write; setting either also sets flag 17 to its code.
GridIn GRID_in_kind();
void GRID_set_in_kind(GridIn kind);
GridOut GRID_out_kind();
void GRID_set_out_kind(int type);

#endif

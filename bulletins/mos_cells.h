// The fields of a bulletin row at fixed columns, told apart from damage.
//
// A MOS row gives one value per field, each field at the columns of its
// forecast hour: a number right-aligned in three columns, letters from a
// column on, two numbers around a '/'. The locator finds where each
// field's value stands and which words of the row are no value of their
// field (a byte the field does not take: a letter in a number, a control
// byte, NUL, a byte above 0x7F) or stand off its columns (a word longer or
// shorter than its field, a missing or extra blank). The fields such a
// word touches are missing. The row behind it is read at its own columns
// when it lines up with them there, else at the one shift by which it
// lines up (a word that grew by two pushes the rest two columns right);
// where no single shift places the rest, every field from the damaged one
// on is missing. No value is ever taken from another field's columns.
//
// The caller reads the values from the columns found here; the locator
// knows the shapes of the fields, not what their values mean.
#ifndef ZOR_MOS_CELLS_H
#define ZOR_MOS_CELLS_H

#include <string>

// What a field holds.
enum MOS_cell_shape {
    MOS_CELL_NUMBER,   // a number right-aligned in the field: blanks, an optional '-', digits
    MOS_CELL_WORD,     // a code right-aligned in the field: printable characters
    MOS_CELL_LETTER,   // a code from the field's letter column on (the columns before it blank)
    MOS_CELL_PAIR,     // two numbers around a '/': width1 columns, the '/', the rest of the field
    MOS_CELL_THUNDER,  // a pair whose '/' stands at the field's grid column: width1 columns before it
    MOS_CELL_GROUP     // printable characters that fill the field exactly (the upper-air groups)
};

// Most fields a row has (grid and tail), and most damaged words told per row.
#define MOS_CELL_MAX 32
#define MOS_CELL_DAMAGE_MAX 8
// Hours between the synoptic hours (00, 06, 12 and 18 UTC), at which the
// products' cycles begin and their 6- and 12-hour periods end.
#define MOS_CELL_SYNOPTIC 6

// Where a row's fields stand. Field i of the grid begins at col0 + step * i
// (a thunderstorm pair width1 columns before that, its '/' there), or at
// spans[2 * i] with spans[2 * i + 1] columns when spans is given. Behind
// the grid come tail_count number fields of the grid's width, one after
// another from tail_col (the climate columns of the extended guidance).
// Nothing before `region` (the row's label) is looked at; what stands
// behind the last field is passed over unless it goes on a word of it.
struct MOS_cell_grid {
    MOS_cell_shape shape;
    int col0, step, width;  // width: the field's columns (a thunderstorm pair: 6)
    int count;              // fields of the grid
    int width1;             // pairs: the first number's columns
    int letter;             // letter codes: the code's column within the field
    int tail_col, tail_count;
    int region;
    const short* spans;     // explicit fields (start, width), or nullptr
    // Rows of 6- or 12-hour periods give their values at forecast hours
    // (hours[i] of field i; -9999 unknown) of one remainder modulo
    // `period`, all synoptic (multiples of six): a shift that would put a
    // value behind a damaged word at another hour than those, or at
    // another remainder than the row's values before it (or, where none
    // stands before it, than the first value behind it), does not place
    // the row. period 0: no such rule.
    const int* hours;
    int period;
    // Rows of days between bars: the parity of the cells behind which the
    // block's bars stand (its hours line tells it), -1 when not known.
    int bars;
    // A row with a value in every column of its block up to field `last`:
    // of several shifts that place the rest of a damaged row, the one that
    // puts its last value there.
    bool full;
    int last;
};

enum MOS_cell_state : unsigned char {
    MOS_CELL_EMPTY,    // nothing written in the field: col is where it stands (at the row's shift there)
    MOS_CELL_VALUE,    // a value of the field's shape stands at col
    MOS_CELL_MISSING   // a damaged word touches the field, or the row cannot be placed there
};

// One damaged word: the fields first to last are missing for it.
struct MOS_cell_damage {
    int col, len;    // the word in the line
    bool bad_byte;   // it holds a byte its field does not take (else it stands off its columns)
    bool unplaced;   // the row behind it lines up with its fields at no one shift
    int first, last; // the fields taken as missing (first > last: none); tail fields count on from the grid's
    bool bounds = false;  // a number of the field's shape beyond what its element can be (the caller's check)
};

struct MOS_cells {
    MOS_cell_state state[MOS_CELL_MAX];
    short col[MOS_CELL_MAX];
    MOS_cell_damage damage[MOS_CELL_DAMAGE_MAX];
    int damages;
};

// Finds the fields of the grid in line[0, len) (any bytes, NUL included).
void MOS_cells_find(const MOS_cell_grid& g, const char* line, int len, MOS_cells* out);

// The number of a field (or a pair's part) that MOS_cells_find took:
// blanks and '|', an optional '-', digits in line[s, e) (e within the
// line); -9999 when the columns are blank.
int MOS_cell_number(const char* line, int s, int e);

// n bytes of a row as a warning quotes them: at most 40, NUL shown as
// "\x00" (the message layer shows the other bytes that are not
// printable), "..." behind a longer text.
std::string MOS_cell_shown(const char* p, int n);

#endif

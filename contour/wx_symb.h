// Weather symbols stroked from a symbol file by their key, and sky-cover
// circles drawn from a one-character cover code. Both draw in world units of
// the current normalisation transformation with the line and fill
// attributes the caller set.
//
// The symbol file is a sequence of symbols: a key (one token of at most 14
// characters), strokes, then "$". A stroke is 1 to 20 points "x,y" in the
// symbol's unit box followed by one closing token: one beginning with 'F'
// fills the points as a polygon, any other draws them as a polyline. Tokens
// are separated by blanks or line ends. At most 100 symbols are indexed.
#ifndef ZOR_WX_SYMB_H
#define ZOR_WX_SYMB_H

// Selects the symbol file `file` under the resource file_path ("wx.smb" when
// NULL). -1 at once, keeping the open file and its index, when `file` names
// the open file (in any case). Otherwise the open file is closed and the new
// one opened: 0, or -1 after "WX_symb_file: Unable to open file: %s\n"
// (level M_WARN_C, the full path); no file is then open.
int WX_symb_file(const char* file);

// Draws the first symbol whose key begins `str` (ignoring case), `sz` world
// units wide and high, placed at (x, y) by the current text alignment (right
// and half: the box's right edge at x, its middle at y). 1 when drawn; 0
// when nothing was drawn: no symbol file, `str` empty or beginning with a
// blank, no key matches, or the symbol's drawing in the file is faulty (a
// warning names the file and the key once).
int WX_symb(float x, float y, const char* str, float sz);

// Draws the sky-cover circle of radius `rad` centred on (x_center, y_center)
// for the cover code (case-sensitive; an unknown code draws the outline and
// an M). Returns 0.
int WX_cloud(float x_center, float y_center, float rad, char cover);

#endif

// Shared records of the graphics kernel.
#ifndef ZOR_GRAPHICS_H
#define ZOR_GRAPHICS_H

// How a line, fill, marker or text is drawn. -9999 in a field (-9999.0 in
// the real ones) means not given: the setting is left alone.
struct Gattribs {
    int color;     // colour index; -1 nothing is drawn, -2 ends a colour list
    float width;   // line, marker or stroke width
    float height;  // text height or marker size before the caller's scale
    float expan;   // text expansion
    int style;     // line type 1 to 5, or marker type
    int fill_pat;  // 0 solid, 1 to 19 patterns
    int font;      // font number
};

#endif

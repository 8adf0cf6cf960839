// The pens every back end draws with: the print colours 500..508 and the
// dash patterns of the line types. Each device writes them in its own
// terms; which index is which gray and width, and which type which
// pattern, is said here once.
#ifndef ZOR_GKS_PENS_H
#define ZOR_GKS_PENS_H

// A print colour: black, white or light gray, each at three widths.
struct GKS_print_colr {
    float gray;  // 0 black, 1 white, 0.7 light gray
    int factor;  // line width times 2 or 4; 0: the line's own width times the print boldness
};

// The row of print colour `ind`; NULL for any other index.
const GKS_print_colr* gks_print_colr(int ind);

// A line type's dash pattern.
struct GKS_dash {
    // Lengths of dash, gap, dash, ... in device units (pixels or points),
    // `count` of them; an odd count repeats with dash and gap exchanged.
    int count;
    char lengths[4];
    // The pattern as HP-GL/2 gives it: its pattern number and its length
    // in millimetres.
    int hpgl_pattern;
    int hpgl_length;
};

// The pattern of line type `type`; NULL for a solid line (type 1 and any
// type without a pattern).
const GKS_dash* gks_dash(int type);

#endif

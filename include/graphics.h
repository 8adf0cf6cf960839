// Shared types and constants of the graphics kernel and its GPH layer.
#ifndef ZOR_GRAPHICS_H
#define ZOR_GRAPHICS_H

#include "foundation.h"

typedef int Gint;
typedef float Gfloat;
typedef char Gchar;

// Device type of a workstation (also the kernel's `win_type`): one of the
// device kinds DEV_* (foundation.h) that the device words select.
typedef int Gws_type;

// Connection string of gopen_ws: the device resource's text after the
// device letter and its comma.
typedef const char* Gconn_id;

// Fill interior styles.
typedef int Gfill_int_style;
enum { GHOLLOW = 0, GSOLID = 1, GPAT = 2, GHATCH = 3 };

// Flag of gclear_ws (not looked at).
typedef int Gclear_flag;
enum { GCONDITIONALLY = 0, GALWAYS = 1 };

// Units of the display space.
enum { GMETRES = 0, GOTHER_UNIT = 1 };

// Text alignment and path.
typedef int Gtext_hor;
enum { GNORMAL_HOR = 0, GLEFT_HOR = 1, GCENTER_HOR = 2, GRIGHT_HOR = 3 };
typedef int Gtext_ver;
enum { GNORMAL_VERT = 0, GTOP_VERT = 1, GCAP_VERT = 2, GHALF_VERT = 3, GBASE_VERT = 4, GBOTTOM_VERT = 5 };
typedef int Gtext_path;
enum { GRIGHT_PATH = 0, GLEFT_PATH = 1, GUP_PATH = 2, GDOWN_PATH = 3 };
struct Gtext_align {
    Gtext_hor hor;
    Gtext_ver ver;
};

// Font and precision; fonts of the GPH layer always use stroke precision.
enum { GSTRING_PREC = 0, GCHAR_PREC = 1, GSTROKE_PREC = 2 };
struct Gfontprec {
    Gint font;
    Gint prec;
};

// A point in world units.
struct Gpt {
    Gfloat x;
    Gfloat y;
};

// A window in world units, or a viewport, panel or margins in normalised
// device coordinates (the display's longer side is 1).
struct Glim {
    Gfloat x_min;
    Gfloat x_max;
    Gfloat y_min;
    Gfloat y_max;
};

// The kernel's own rectangle: the extents are always max - min.
struct Gcoords {
    Gfloat x_min;
    Gfloat y_min;
    Gfloat x_max;
    Gfloat y_max;
    Gfloat x_ext;
    Gfloat y_ext;
};

// A normalisation transformation: window and viewport.
struct Gtran {
    Glim win;
    Glim vp;
};

// Colour representation: intensities 0..1.
struct Gcolr_rep {
    Gfloat red;
    Gfloat green;
    Gfloat blue;
};

// Size of the display space of the open device.
struct Gdsp_size {
    Gint units;
    struct {
        Gfloat x;
        Gfloat y;
    } device;
    struct {
        Gint x;
        Gint y;
    } raster;
};

// A device rectangle (clip rectangle on any device).
struct Grectangle {
    int x;
    int y;
    int width;
    int height;
};

// Aspect ratio and placement of gset_aspect.
struct Gaspect {
    Gfloat x;
    Gfloat y;
};
struct Gcenter {
    Gint x;  // 2 centre, 3 right
    Gint y;  // 2 centre, 3 top
};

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

// Colour indices: 0..255 the colour table, 256 the background (for which
// -1 stands in getters and attribute setters), 500..508 print colours.
#define G_MAX_COLR 256
#define G_BACK_COLR 256
#define G_PRINT_COLR_MIN 500
#define G_PRINT_COLR_MAX 508

// ---- raster images ----

// A colour of an image's table: intensities 0..1.
struct IMG_color {
    float r;
    float g;
    float b;
};

// One raster image: read from a file, captured from the window or handed
// to the display. `data` and `colors` come from malloc and belong to the
// record (IMG_free releases them). Pixels: height lines of bytes_line
// bytes, top line first.
struct IMG_report {
    int source;        // 0 unset, 50 read from an own image file
    int type;
    int version;
    char datim[50];    // date text
    Date date;         // date decoded from datim
    char info[75];     // descriptive text
    int width;
    int height;
    int depth;         // significant bits per pixel
    float xres;
    float yres;
    float xoff;
    float yoff;
    int bits_pixel;    // bits each pixel takes in the buffer
    int bytes_line;
    int byte_order;    // 1 most significant byte first, 0 least
    int color_type;    // 1 palette, 0 direct colour under the masks
    int num_colors;
    unsigned int red;  // channel masks of a direct-colour image
    unsigned int grn;
    unsigned int blu;
    IMG_color* colors;
    int trans_color;   // -1 none
    Domain domain;     // all missing when the image has none
    unsigned char* data;
};

// Numbers of the normalisation transformations.
#define G_NUM_TRAN 6

#endif

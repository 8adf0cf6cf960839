// GIF files: the first image of a GIF87a or GIF89a file is read into an
// image record; any image record is written as a GIF89a file with up to
// 256 colours, optionally interlaced and with the background transparent.
#ifndef ZOR_GIF_H
#define ZOR_GIF_H

#include <vector>

#include "graphics.h"

int GIF_interlace(int val);
int GIF_transparent(int val);
int GIF_get_interlace();
int GIF_get_transparent();
// 1 done, 0 failure; type 1 reads the header only.
int GIF_read(const char* filename, IMG_report* image, int type);
int GIF_write(const char* filename, IMG_report* image);
// Captures the drawing and writes it as a GIF file.
int GIF_dump(const char* filename);

// ---- shared with the PNG writer ----

// One entry of a reduced palette.
struct GIF_entry {
    unsigned int value;
    unsigned char r, g, b;
};

// The colour of a pixel value of a picture, 0..255 a channel: the
// channels under its masks (direct colour), else its colour table entry
// (black past the table).
class GIF_colour {
public:
    explicit GIF_colour(const IMG_report* image);
    void rgb(unsigned int v, unsigned char* out) const;
    int shift(int k) const { return shift_[k]; }
    int bits(int k) const { return bits_[k]; }

private:
    unsigned char channel(unsigned int v, int k) const;
    bool direct_;
    const IMG_color* colors_;
    int num_colors_;
    unsigned int masks_[3] = {0, 0, 0};
    int shift_[3] = {0, 0, 0}, bits_[3] = {0, 0, 0};
};

// Reduces an image to at most 256 colours: idx gets a palette index for
// every pixel of every line (padding pixels count as value 0), line after
// line, img_line_pixels(image) indices per line. *trans is the index of
// the first entry whose value is the background's pixel, -1 when none.
// The palette has an entry for each pixel value up to the 256th; the
// values after that take index 0. True when every value has its own
// entry.
bool GIF_reduce(const IMG_report* image, std::vector<GIF_entry>& pal, std::vector<unsigned char>& idx, int* trans);

// The same for a picture of more colours than a palette holds: a palette
// of at most 256 colours built from the picture's colours (boxes of the
// colour cube cut where they hold the most pixels, each entry its box's
// mean, the background's colour an entry of its own), every pixel given
// the entry nearest its colour. *trans as above.
void GIF_reduce_nearest(const IMG_report* image, std::vector<GIF_entry>& pal, std::vector<unsigned char>& idx,
                        int* trans);

// The same reduction fed band by band (as the capture hands the drawing
// over): the picture's record gives the size, layout and colours, and
// add takes the next lines, in a record of the same layout whose height
// is the band's.
class GIF_reducer {
public:
    // With band_only, idx holds the indices of the band added last only,
    // from its first line: a caller that writes each band as it comes
    // never holds the whole picture.
    GIF_reducer(const IMG_report* image, std::vector<GIF_entry>& pal, std::vector<unsigned char>& idx, int* trans,
                bool band_only = false);
    ~GIF_reducer();
    GIF_reducer(const GIF_reducer&) = delete;
    GIF_reducer& operator=(const GIF_reducer&) = delete;
    void add(const IMG_report* band);
    // True when a value found the palette full (and took index 0).
    bool overflowed() const { return overflowed_; }

private:
    int index_of(unsigned int v);
    int find_or_add(unsigned int v);

    IMG_report image_;  // the picture's record, without its pixels
    std::vector<GIF_entry>& pal_;
    std::vector<unsigned char>& idx_;
    int* trans_;
    int per_line_ = 0;
    GIF_colour colour_;
    bool overflowed_ = false;
    unsigned int back_ = 0;
    // Last value seen and its index.
    unsigned int last_value_ = 0;
    int last_index_ = -1;
    int row_ = 0;  // next line of the picture
    bool band_only_ = false;
    // Indices found before, by a hash of the value: an index, once given,
    // never changes, and a drawing's few colours alternate along a row.
    static constexpr int kMemo = 64;
    unsigned int memo_value_[kMemo] = {};
    int memo_index_[kMemo] = {};
    bool memo_used_[kMemo] = {};
};

#endif

// The raster image record: set-up, printing, copying and release, the
// format-sniffing reader, the own image files ("ZORIMG", "ZORIMGZ") and
// the plot dump into one.
#ifndef ZOR_IMG_TOOL_H
#define ZOR_IMG_TOOL_H

#include <cstddef>

#include "graphics.h"

int IMG_init(IMG_report* image);
int IMG_print(M_type lev, IMG_report* image);
// image1 becomes a full copy of image2, with pixels and colours of its own.
int IMG_copy(IMG_report* image1, IMG_report* image2);
int IMG_free(IMG_report* image);

// Readers: 1 done, 0 failure; type 1 is query mode (header only where the
// format allows).
int IMG_read(const char* filename, IMG_report* image, int type);
int IMG_read_zor(const char* filename, IMG_report* image, int type);
// type 0 plain, 1 compressed. 1 done, 0 failure.
int IMG_write(const char* filename, IMG_report* image, int type);

// The projection token of the own image files ("PS:...", "LC:...",
// "SAT:..."), lent by the map layer, which knows the projections
// (map/region_hooks.cpp, registered when the library starts: ZOR_init).
// The reader sets the projection and the values a token word carries (the
// rest of the domain comes from the numbers that follow it); the writer
// gives a domain's token with its values and a trailing blank, "" for a
// projection without one. Without them reading a token line and writing a
// file fail with an error message. A domain that its token line cannot
// hold whole (a field the token does not carry) is written as a domain
// string, which `text` gives exactly (1, or 0 when no domain string holds
// the domain). 0.
using IMG_token_reader = void (*)(const char* token, Domain* domain);
using IMG_token_writer = void (*)(const Domain& domain, char* buf, size_t n);
using IMG_domain_writer = int (*)(const Domain* domain, char* buf, size_t n);
int IMG_set_proj_token(IMG_token_reader read, IMG_token_writer write, IMG_domain_writer text = nullptr);

// ---- shared by the image modules ----

// Largest pixel buffer a reader allocates (bytes).
constexpr long long IMG_MAX_BYTES = 1LL << 28;

// Pixels a line of the buffer holds (padding included).
int img_line_pixels(const IMG_report* image);
// Value of pixel i of a line by the record's layout.
unsigned int img_pixel(const IMG_report* image, const unsigned char* line, int i);
// The lowest bit (shift) and the number of bits of a colour channel's mask
// within the first depth bits of a pixel.
void img_mask_span(unsigned long mask, int depth, int* shift, int* bits);
// True when a header's width, height and line size make a buffer of a
// sane size; otherwise prints "<func>: ..." at level M_WARN.
bool img_size_ok(const char* func, long long width, long long height, long long bytes_line);

#endif

// The PNG library, loaded when the program first reads or writes a PNG
// file (see lib_load.h): every function of it the program calls.

#include <png.h>

#include "foundation/lib_load.h"

#ifndef ZOR_PNG_SONAME
// The 16 is the library's binary interface number, which has to agree with the png.h this file is
// compiled against: the forwards pass types laid out by that header to whatever library is loaded.
// A build can define another name beforehand.
#define ZOR_PNG_SONAME "libpng16.so.16"
#endif

namespace {

// One entry for each forwarding function below, in the same order, with nullptr marking the end. A
// new forward needs its name added here as well, spelled exactly as the library exports it.
const char* const kNames[] = {
    "png_create_info_struct", "png_create_read_struct", "png_create_write_struct", "png_destroy_read_struct",
    "png_destroy_write_struct", "png_get_IHDR", "png_get_PLTE", "png_get_bit_depth", "png_get_channels",
    "png_get_color_type", "png_get_rowbytes", "png_init_io", "png_read_end", "png_read_image", "png_read_info",
    "png_read_update_info", "png_set_IHDR", "png_set_PLTE", "png_set_compression_mem_level",
    "png_set_compression_strategy", "png_set_compression_window_bits", "png_set_expand_gray_1_2_4_to_8",
    "png_set_gray_to_rgb", "png_set_interlace_handling", "png_set_longjmp_fn", "png_set_packing",
    "png_set_sig_bytes", "png_set_strip_16", "png_set_text", "png_sig_cmp", "png_write_end", "png_write_image",
    "png_write_info", nullptr};

// ZOR_PNG_LIB names another library file to load (the tests use it).
zor_lib::Lib lib{"PNG", ZOR_PNG_SONAME, "ZOR_PNG_LIB", kNames};

}  // namespace

// The declarations in png.h give these definitions their C linkage and signatures, so a caller
// written against the ordinary header binds to them unchanged.
png_infop png_create_info_struct(png_const_structrp png_ptr) {
    ZOR_LIB_FORWARD(lib, png_create_info_struct, png_ptr);
}
// The version text comes from the header the caller was compiled with and is passed on untouched,
// so the loaded library can compare it with its own. An incompatible version gives a null result,
// which the caller must check.
png_structp png_create_read_struct(png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn,
                                   png_error_ptr warn_fn) {
    ZOR_LIB_FORWARD(lib, png_create_read_struct, user_png_ver, error_ptr, error_fn, warn_fn);
}
png_structp png_create_write_struct(png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn,
                                    png_error_ptr warn_fn) {
    ZOR_LIB_FORWARD(lib, png_create_write_struct, user_png_ver, error_ptr, error_fn, warn_fn);
}
// The arguments are addresses of the caller's pointers, because the library clears those pointers
// after freeing what they refer to.
void png_destroy_read_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr) {
    ZOR_LIB_FORWARD(lib, png_destroy_read_struct, png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr);
}
void png_destroy_write_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr) {
    ZOR_LIB_FORWARD(lib, png_destroy_write_struct, png_ptr_ptr, info_ptr_ptr);
}
png_uint_32 png_get_IHDR(png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32* width, png_uint_32* height,
                         int* bit_depth, int* color_type, int* interlace_method, int* compression_method,
                         int* filter_method) {
    ZOR_LIB_FORWARD(lib, png_get_IHDR, png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method,
                    compression_method, filter_method);
}
// The palette handed back remains the property of the info structure, so it must not be used after
// that structure is destroyed.
png_uint_32 png_get_PLTE(png_const_structrp png_ptr, png_inforp info_ptr, png_colorp* palette, int* num_palette) {
    ZOR_LIB_FORWARD(lib, png_get_PLTE, png_ptr, info_ptr, palette, num_palette);
}
png_byte png_get_bit_depth(png_const_structrp png_ptr, png_const_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_get_bit_depth, png_ptr, info_ptr);
}
png_byte png_get_channels(png_const_structrp png_ptr, png_const_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_get_channels, png_ptr, info_ptr);
}
png_byte png_get_color_type(png_const_structrp png_ptr, png_const_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_get_color_type, png_ptr, info_ptr);
}
// The result follows the requested conversions only after png_read_update_info. A 16-bit RGB row
// of 100 pixels has 600 bytes, and 300 once png_set_strip_16 has been applied.
size_t png_get_rowbytes(png_const_structrp png_ptr, png_const_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_get_rowbytes, png_ptr, info_ptr);
}
// The library does not close this stream; that stays with the caller, after the structure is
// destroyed.
void png_init_io(png_structrp png_ptr, png_FILE_p fp) {
    ZOR_LIB_FORWARD(lib, png_init_io, png_ptr, fp);
}
void png_read_end(png_structrp png_ptr, png_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_read_end, png_ptr, info_ptr);
}
// The image is an array of row pointers, one for each line of the picture, each with room for
// png_get_rowbytes bytes.
void png_read_image(png_structrp png_ptr, png_bytepp image) {
    ZOR_LIB_FORWARD(lib, png_read_image, png_ptr, image);
}
void png_read_info(png_structrp png_ptr, png_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_read_info, png_ptr, info_ptr);
}
// Belongs after the conversion requests and before row buffers are sized.
void png_read_update_info(png_structrp png_ptr, png_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_read_update_info, png_ptr, info_ptr);
}
void png_set_IHDR(png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height, int bit_depth,
                  int color_type, int interlace_method, int compression_method, int filter_method) {
    ZOR_LIB_FORWARD(lib, png_set_IHDR, png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method,
                    compression_method, filter_method);
}
void png_set_PLTE(png_structrp png_ptr, png_inforp info_ptr, png_const_colorp palette, int num_palette) {
    ZOR_LIB_FORWARD(lib, png_set_PLTE, png_ptr, info_ptr, palette, num_palette);
}
// The compression settings must be made before png_write_info, since writing the header starts the
// output.
void png_set_compression_mem_level(png_structrp png_ptr, int mem_level) {
    ZOR_LIB_FORWARD(lib, png_set_compression_mem_level, png_ptr, mem_level);
}
void png_set_compression_strategy(png_structrp png_ptr, int strategy) {
    ZOR_LIB_FORWARD(lib, png_set_compression_strategy, png_ptr, strategy);
}
void png_set_compression_window_bits(png_structrp png_ptr, int window_bits) {
    ZOR_LIB_FORWARD(lib, png_set_compression_window_bits, png_ptr, window_bits);
}
void png_set_expand_gray_1_2_4_to_8(png_structrp png_ptr) {
    ZOR_LIB_FORWARD(lib, png_set_expand_gray_1_2_4_to_8, png_ptr);
}
void png_set_gray_to_rgb(png_structrp png_ptr) {
    ZOR_LIB_FORWARD(lib, png_set_gray_to_rgb, png_ptr);
}
// Returns the number of passes over the rows: 7 for an interlaced picture, 1 otherwise.
int png_set_interlace_handling(png_structrp png_ptr) {
    ZOR_LIB_FORWARD(lib, png_set_interlace_handling, png_ptr);
}
// Needed even if no caller names it, since the png_jmpbuf macro expands to this call. A library
// error may then jump back over the forwarding function's frame, so no forward may hold a local
// object with a destructor.
jmp_buf* png_set_longjmp_fn(png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size) {
    ZOR_LIB_FORWARD(lib, png_set_longjmp_fn, png_ptr, longjmp_fn, jmp_buf_size);
}
// Gives pixels of 1, 2 or 4 bits a byte each: eight 1-bit pixels take 8 bytes in a row instead of
// 1.
void png_set_packing(png_structrp png_ptr) {
    ZOR_LIB_FORWARD(lib, png_set_packing, png_ptr);
}
// Must precede png_read_info when the caller has already consumed signature bytes, for instance 8
// of them for png_sig_cmp; otherwise the library looks for the signature at the wrong place.
void png_set_sig_bytes(png_structrp png_ptr, int num_bytes) {
    ZOR_LIB_FORWARD(lib, png_set_sig_bytes, png_ptr, num_bytes);
}
void png_set_strip_16(png_structrp png_ptr) {
    ZOR_LIB_FORWARD(lib, png_set_strip_16, png_ptr);
}
void png_set_text(png_const_structrp png_ptr, png_inforp info_ptr, png_const_textp text_ptr, int num_text) {
    ZOR_LIB_FORWARD(lib, png_set_text, png_ptr, info_ptr, text_ptr, num_text);
}
// Takes no PNG structure, so it can be called before one is created. Zero means that the bytes
// match.
int png_sig_cmp(png_const_bytep sig, size_t start, size_t num_to_check) {
    ZOR_LIB_FORWARD(lib, png_sig_cmp, sig, start, num_to_check);
}
void png_write_end(png_structrp png_ptr, png_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_write_end, png_ptr, info_ptr);
}
// Comes between png_write_info and png_write_end, with row pointers laid out as for reading.
void png_write_image(png_structrp png_ptr, png_bytepp image) {
    ZOR_LIB_FORWARD(lib, png_write_image, png_ptr, image);
}
void png_write_info(png_structrp png_ptr, png_const_inforp info_ptr) {
    ZOR_LIB_FORWARD(lib, png_write_info, png_ptr, info_ptr);
}

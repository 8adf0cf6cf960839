// The JPEG 2000 library, loaded when the program first decodes a GRIB field
// packed with JPEG 2000 (see lib_load.h): every function of it the program
// calls.

#include <openjpeg.h>

#include "foundation/lib_load.h"

#ifndef ZOR_JP2_SONAME
// A build may define its own name; the environment variable given to lib still takes precedence at
// run time.
#define ZOR_JP2_SONAME "libopenjp2.so.7"
#endif

namespace {

// zor_lib::open looks up each of these when it loads the library, and a single missing one makes
// the whole library unavailable. List only functions the program cannot do without, and keep the
// nullptr, which ends that loop.
const char* const kNames[] = {
    "opj_create_decompress", "opj_decode", "opj_decoder_set_strict_mode", "opj_destroy_codec", "opj_end_decompress",
    "opj_image_destroy", "opj_read_header", "opj_set_decoded_components", "opj_set_default_decoder_parameters",
    "opj_set_error_handler", "opj_set_info_handler", "opj_set_warning_handler", "opj_setup_decoder",
    "opj_stream_create", "opj_stream_destroy", "opj_stream_set_read_function", "opj_stream_set_seek_function",
    "opj_stream_set_skip_function", "opj_stream_set_user_data", "opj_stream_set_user_data_length", nullptr};

// ZOR_JP2_LIB names another library file to load (the tests use it).
zor_lib::Lib lib{"JPEG 2000", ZOR_JP2_SONAME, "ZOR_JP2_LIB", kNames};

}  // namespace

// Not in the list above: a library without it (older than 2.2) still loads,
// and the call does nothing.
OPJ_BOOL opj_codec_set_threads(opj_codec_t* p_codec, int num_threads) {
    // When only this function is missing, the null pointer makes the call return OPJ_FALSE without
    // a message, and decoding goes on with the library's own thread setting.
    ZOR_LIB_FORWARD(lib, opj_codec_set_threads, p_codec, num_threads);
}
// Whichever of these functions runs first loads the library. The lookup goes through the handle
// from dlopen, so it finds the library's function and not this one of the same name.
opj_codec_t* opj_create_decompress(OPJ_CODEC_FORMAT format) {
    ZOR_LIB_FORWARD(lib, opj_create_decompress, format);
}
// OpenJPEG returns OPJ_FALSE, which is 0, for failure, so the zero given without the library
// already reads as a failed decode. ZOR_LIB_FORWARD_OR is therefore not needed here.
OPJ_BOOL opj_decode(opj_codec_t* p_decompressor, opj_stream_t* p_stream, opj_image_t* p_image) {
    ZOR_LIB_FORWARD(lib, opj_decode, p_decompressor, p_stream, p_image);
}
OPJ_BOOL opj_decoder_set_strict_mode(opj_codec_t* p_codec, OPJ_BOOL strict) {
    ZOR_LIB_FORWARD(lib, opj_decoder_set_strict_mode, p_codec, strict);
}
void opj_destroy_codec(opj_codec_t* p_codec) {
    ZOR_LIB_FORWARD(lib, opj_destroy_codec, p_codec);
}
OPJ_BOOL opj_end_decompress(opj_codec_t* p_codec, opj_stream_t* p_stream) {
    ZOR_LIB_FORWARD(lib, opj_end_decompress, p_codec, p_stream);
}
void opj_image_destroy(opj_image_t* image) {
    ZOR_LIB_FORWARD(lib, opj_image_destroy, image);
}
// Without the library p_image is not written, so the caller must go by the result before it uses
// the image.
OPJ_BOOL opj_read_header(opj_stream_t* p_stream, opj_codec_t* p_codec, opj_image_t** p_image) {
    ZOR_LIB_FORWARD(lib, opj_read_header, p_stream, p_codec, p_image);
}
OPJ_BOOL opj_set_decoded_components(opj_codec_t* p_codec, OPJ_UINT32 numcomps, const OPJ_UINT32* comps_indices,
                                    OPJ_BOOL apply_color_transforms) {
    ZOR_LIB_FORWARD(lib, opj_set_decoded_components, p_codec, numcomps, comps_indices, apply_color_transforms);
}
// There is no result to test: without the library the structure keeps whatever the caller had in
// it.
void opj_set_default_decoder_parameters(opj_dparameters_t* parameters) {
    ZOR_LIB_FORWARD(lib, opj_set_default_decoder_parameters, parameters);
}
OPJ_BOOL opj_set_error_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
    ZOR_LIB_FORWARD(lib, opj_set_error_handler, p_codec, p_callback, p_user_data);
}
OPJ_BOOL opj_set_info_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
    ZOR_LIB_FORWARD(lib, opj_set_info_handler, p_codec, p_callback, p_user_data);
}
OPJ_BOOL opj_set_warning_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
    ZOR_LIB_FORWARD(lib, opj_set_warning_handler, p_codec, p_callback, p_user_data);
}
OPJ_BOOL opj_setup_decoder(opj_codec_t* p_codec, opj_dparameters_t* parameters) {
    ZOR_LIB_FORWARD(lib, opj_setup_decoder, p_codec, parameters);
}
// A null stream is the only sign that the library is absent, so it has to be tested before the
// setters below are of use.
opj_stream_t* opj_stream_create(OPJ_SIZE_T p_buffer_size, OPJ_BOOL p_is_input) {
    ZOR_LIB_FORWARD(lib, opj_stream_create, p_buffer_size, p_is_input);
}
void opj_stream_destroy(opj_stream_t* p_stream) {
    ZOR_LIB_FORWARD(lib, opj_stream_destroy, p_stream);
}
void opj_stream_set_read_function(opj_stream_t* p_stream, opj_stream_read_fn p_function) {
    ZOR_LIB_FORWARD(lib, opj_stream_set_read_function, p_stream, p_function);
}
void opj_stream_set_seek_function(opj_stream_t* p_stream, opj_stream_seek_fn p_function) {
    ZOR_LIB_FORWARD(lib, opj_stream_set_seek_function, p_stream, p_function);
}
void opj_stream_set_skip_function(opj_stream_t* p_stream, opj_stream_skip_fn p_function) {
    ZOR_LIB_FORWARD(lib, opj_stream_set_skip_function, p_stream, p_function);
}
// p_function is what the library calls to free p_data when the stream is destroyed. Without the
// library it is never called, and p_data stays with the caller.
void opj_stream_set_user_data(opj_stream_t* p_stream, void* p_data, opj_stream_free_user_data_fn p_function) {
    ZOR_LIB_FORWARD(lib, opj_stream_set_user_data, p_stream, p_data, p_function);
}
// OpenJPEG works out from this length how many bytes are left to read in the stream.
void opj_stream_set_user_data_length(opj_stream_t* p_stream, OPJ_UINT64 data_length) {
    ZOR_LIB_FORWARD(lib, opj_stream_set_user_data_length, p_stream, data_length);
}

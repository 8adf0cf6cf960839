// The zlib library, loaded when the program first compresses or expands
// the pixels of one of its own image files (see lib_load.h): every function
// of it the program calls. Without the library the stream functions return
// Z_STREAM_ERROR, so no caller takes a failure for Z_OK.

#include <zlib.h>

#include "foundation/lib_load.h"

#ifndef ZOR_ZLIB_SONAME
#define ZOR_ZLIB_SONAME "libz.so.1"
#endif

namespace {

const char* const kNames[] = {
    "compressBound", "crc32",   "deflate",      "deflateEnd", "deflateInit_",
    "deflateInit2_", "inflate", "inflateEnd",   "inflateInit_", nullptr};

// ZOR_ZLIB_LIB names another library file to load (the tests use it).
zor_lib::Lib lib{"zlib", ZOR_ZLIB_SONAME, "ZOR_ZLIB_LIB", kNames};

}  // namespace

uLong compressBound(uLong sourceLen) {
    ZOR_LIB_FORWARD(lib, compressBound, sourceLen);
}
uLong crc32(uLong crc, const Bytef* buf, uInt len) {
    ZOR_LIB_FORWARD(lib, crc32, crc, buf, len);
}
int deflate(z_streamp strm, int flush) {
    ZOR_LIB_FORWARD_OR(lib, Z_STREAM_ERROR, deflate, strm, flush);
}
int deflateEnd(z_streamp strm) {
    ZOR_LIB_FORWARD_OR(lib, Z_STREAM_ERROR, deflateEnd, strm);
}
int deflateInit_(z_streamp strm, int level, const char* version, int stream_size) {
    ZOR_LIB_FORWARD_OR(lib, Z_STREAM_ERROR, deflateInit_, strm, level, version, stream_size);
}
int deflateInit2_(z_streamp strm, int level, int method, int windowBits, int memLevel, int strategy,
                  const char* version, int stream_size) {
    ZOR_LIB_FORWARD_OR(lib, Z_STREAM_ERROR, deflateInit2_, strm, level, method, windowBits, memLevel, strategy,
                       version, stream_size);
}
int inflate(z_streamp strm, int flush) {
    ZOR_LIB_FORWARD_OR(lib, Z_STREAM_ERROR, inflate, strm, flush);
}
int inflateEnd(z_streamp strm) {
    ZOR_LIB_FORWARD_OR(lib, Z_STREAM_ERROR, inflateEnd, strm);
}
int inflateInit_(z_streamp strm, const char* version, int stream_size) {
    ZOR_LIB_FORWARD_OR(lib, Z_STREAM_ERROR, inflateInit_, strm, version, stream_size);
}

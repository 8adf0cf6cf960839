// JPEG 2000 decoding through OpenJPEG from a buffer in memory: a read-only
// stream over the buffer, a strict decoder (a stream cut short is an error,
// not a partial image), component 0 only, and every codec object released
// on every path.
#include "grib/j2k_decode.h"

#include <openjpeg.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "foundation/mess.h"
#include "grib/grib.h"

namespace {

// The buffer a stream reads from.
struct MemSource {
    const unsigned char* data;
    size_t len;
    size_t pos;
};

OPJ_SIZE_T mem_read(void* buf, OPJ_SIZE_T n, void* user) {
    MemSource* m = static_cast<MemSource*>(user);
    const size_t left = m->len - m->pos;
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const size_t k = n < left ? n : left;
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return k;
}

OPJ_OFF_T mem_skip(OPJ_OFF_T n, void* user) {
    MemSource* m = static_cast<MemSource*>(user);
    if (n < 0) {
        const size_t back = static_cast<size_t>(-n);
        if (back > m->pos) return -1;
        m->pos -= back;
        return n;
    }
    const size_t left = m->len - m->pos;
    const size_t k = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
    m->pos += k;
    return static_cast<OPJ_OFF_T>(k);
}

OPJ_BOOL mem_seek(OPJ_OFF_T at, void* user) {
    MemSource* m = static_cast<MemSource*>(user);
    if (at < 0 || static_cast<uint64_t>(at) > m->len) return OPJ_FALSE;
    m->pos = static_cast<size_t>(at);
    return OPJ_TRUE;
}

// The codec's messages: traces, never on the terminal.
void codec_message(const char* msg, void*) { MESS_print(M_DEBUG_D, "JPEG 2000: %s", msg != nullptr ? msg : "\n"); }

struct CodecCloser {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamCloser {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};

// A JP2 file begins with its signature box; anything else is read as a raw
// code stream.
bool is_jp2(const unsigned char* d, size_t len) {
    static const unsigned char sig[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    return len >= sizeof sig && std::memcmp(d, sig, sizeof sig) == 0;
}

// The samples of a raw code stream's image from its size marker, which
// follows the start of the stream; 0 when the stream does not begin so.
uint64_t siz_samples(const unsigned char* d, size_t len) {
    if (len < 24 || d[0] != 0xff || d[1] != 0x4f || d[2] != 0xff || d[3] != 0x51) return 0;
    auto u32 = [d](size_t i) { return uint64_t{d[i]} << 24 | uint64_t{d[i + 1]} << 16 | d[i + 2] << 8 | d[i + 3]; };
    const uint64_t x1 = u32(8), y1 = u32(12), x0 = u32(16), y0 = u32(20);
    return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0;
}

}  // namespace

J2kImage::~J2kImage() { release(); }

namespace {

// The processors this process may run on: those of its affinity mask,
// which a shell's taskset or a batch system may have narrowed to fewer
// than the machine has; the machine's count where the mask cannot be read.
uint64_t usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<uint64_t>(n);
    }
    return std::thread::hardware_concurrency();
}

}  // namespace

// OpenJPEG's own setting of its threads, OPJ_NUM_THREADS, wins when given.
// Else a thread for every 128 K samples, no more than the processors the
// process may run on (threads beyond them only wait for each other) nor
// eight: starting the threads costs more than they save on a small image.
int J2kImage::threads(uint64_t samples) {
    if (const char* e = std::getenv("OPJ_NUM_THREADS"); e != nullptr && *e != '\0') return 0;
    const uint64_t procs = usable_processors();
    return static_cast<int>(std::max<uint64_t>(1, std::min<uint64_t>({procs, 8, samples >> 17})));
}

void J2kImage::release() {
    if (image_ != nullptr) opj_image_destroy(static_cast<opj_image_t*>(image_));
    image_ = nullptr;
    samples_ = nullptr;
    x0_ = y0_ = width_ = height_ = 0;
}

bool J2kImage::decode(const unsigned char* data, size_t len, long max_samples) {
    release();
    if (data == nullptr || len == 0) return false;
    MemSource src{data, len, 0};
    // The stream's buffer holds the whole code stream, so the codec reads it
    // in one call and allocates no more than it needs.
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(len, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_decompress(is_jp2(data, len) ? OPJ_CODEC_JP2
                                                                                            : OPJ_CODEC_J2K));
    if (stream == nullptr || codec == nullptr) return false;
    opj_stream_set_user_data(stream.get(), &src, nullptr);
    opj_stream_set_user_data_length(stream.get(), len);
    opj_stream_set_read_function(stream.get(), mem_read);
    opj_stream_set_skip_function(stream.get(), mem_skip);
    opj_stream_set_seek_function(stream.get(), mem_seek);
    opj_set_info_handler(codec.get(), codec_message, nullptr);
    opj_set_warning_handler(codec.get(), codec_message, nullptr);
    opj_set_error_handler(codec.get(), codec_message, nullptr);

    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return false;
    // Code blocks decoded on several threads give the same samples; a
    // library without threads keeps decoding on this one.
    if (const int n = threads(siz_samples(data, len)); n > 1) opj_codec_set_threads(codec.get(), n);
    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    // The image belongs to us from here on, whatever happens next.
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> image(raw, opj_image_destroy);
    if (!header || image == nullptr || image->numcomps < 1 || image->comps == nullptr) return false;
    // The size is checked before anything as large as the image is made.
    const uint64_t w = image->x1 > image->x0 ? image->x1 - image->x0 : 0;
    const uint64_t h = image->y1 > image->y0 ? image->y1 - image->y0 : 0;
    if (w == 0 || h == 0 || w * h > static_cast<uint64_t>(max_samples)) {
        MESS_print(M_DEBUG_D, "JPEG 2000: image of %llu x %llu samples is not taken\n",
                   static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
        return false;
    }
    const OPJ_UINT32 first = 0;
    if (image->numcomps > 1 && !opj_set_decoded_components(codec.get(), 1, &first, OPJ_FALSE)) return false;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return false;
    const opj_image_comp_t& c = image->comps[0];
    if (c.data == nullptr || c.w == 0 || c.h == 0 || static_cast<uint64_t>(c.w) * c.h > w * h || c.w > 0x7fffffffu ||
        c.h > 0x7fffffffu)
        return false;
    x0_ = static_cast<int>(image->x0 > 0x7fffffffu ? 0x7fffffff : image->x0);
    y0_ = static_cast<int>(image->y0 > 0x7fffffffu ? 0x7fffffff : image->y0);
    width_ = static_cast<int>(c.w);
    height_ = static_cast<int>(c.h);
    samples_ = c.data;
    image_ = image.release();
    return true;
}

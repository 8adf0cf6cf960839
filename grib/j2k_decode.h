// JPEG 2000 code streams held in memory, decoded for the GRIB edition-2
// data section: the stream is opened from a memory buffer, decoded, and its
// first component read whole into a matrix of samples (height rows of width
// columns) whose values the decoder takes one by one. Everything the codec
// allocates is released when the image is destroyed or a decode fails; the
// codec's own messages go to the GRIB trace level, never to the terminal.
#ifndef ZOR_GRIB_J2K_DECODE_H
#define ZOR_GRIB_J2K_DECODE_H

#include <cstddef>
#include <cstdint>

class J2kImage {
  public:
    J2kImage() = default;
    ~J2kImage();
    J2kImage(const J2kImage&) = delete;
    J2kImage& operator=(const J2kImage&) = delete;

    // Decodes the len bytes at data (a raw code stream, or one wrapped in a
    // JP2 file) and reads component 0. A stream that is damaged or cut off,
    // has no component, or whose component 0 holds more than max_samples
    // samples fails: false, with nothing kept.
    bool decode(const unsigned char* data, size_t len, long max_samples);

    // The threads a decode of an image of that many samples runs on: 0
    // where OPJ_NUM_THREADS leaves the choice to the library.
    static int threads(uint64_t samples);

    // The image's top-left corner on the reference grid, and the size of
    // component 0; all 0 before a successful decode.
    int x0() const { return x0_; }
    int y0() const { return y0_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The sample of component 0 in row r, column c.
    int32_t get(int r, int c) const { return samples_[static_cast<size_t>(r) * width_ + c]; }
    // Component 0 row by row (width times height samples).
    const int32_t* samples() const { return samples_; }

  private:
    void release();

    void* image_ = nullptr;  // the codec's image
    const int32_t* samples_ = nullptr;
    int x0_ = 0, y0_ = 0, width_ = 0, height_ = 0;
};

#endif

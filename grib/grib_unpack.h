// Packed values read straight from a section held in memory: n values of
// a fixed width in bits, read with one 64-bit load each (the buffer holds
// eight bytes past the data), with byte-aligned widths read octet by octet.
#ifndef ZOR_GRIB_UNPACK_H
#define ZOR_GRIB_UNPACK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace grib_unpack {

inline uint64_t load_be64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The value of n bits (1 to 32) at bit position pos.
inline uint32_t bits_at(const unsigned char* base, uint64_t pos, int n) {
    return static_cast<uint32_t>((load_be64(base + (pos >> 3)) << (pos & 7)) >> (64 - n));
}

// Calls out(i, x) for the n values of `bits` bits (0 to 32) that start at
// bit pos; the caller has checked that they lie in the data.
template <class Out>
void unpack(const unsigned char* base, uint64_t pos, size_t n, int bits, Out&& out) {
    if (bits == 0) {
        for (size_t i = 0; i < n; i++) out(i, uint32_t{0});
        return;
    }
    if ((pos & 7) == 0) {
        const unsigned char* p = base + (pos >> 3);
        switch (bits) {
        case 8:
            for (size_t i = 0; i < n; i++) out(i, uint32_t{p[i]});
            return;
        case 16:
            for (size_t i = 0; i < n; i++) out(i, (uint32_t{p[2 * i]} << 8) | p[2 * i + 1]);
            return;
        case 24:
            for (size_t i = 0; i < n; i++)
                out(i, (uint32_t{p[3 * i]} << 16) | (uint32_t{p[3 * i + 1]} << 8) | p[3 * i + 2]);
            return;
        case 32:
            for (size_t i = 0; i < n; i++)
                out(i, (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) | (uint32_t{p[4 * i + 2]} << 8) |
                           p[4 * i + 3]);
            return;
        default: break;
        }
    }
    // Several values from each 64-bit load: after a shift of up to 7 bits
    // it still holds 57 bits of data.
    const int per = 57 / bits;
    size_t i = 0;
    if (per >= 2) {
        const uint64_t step = static_cast<uint64_t>(per) * static_cast<uint64_t>(bits);
        for (; i + static_cast<size_t>(per) <= n; i += static_cast<size_t>(per), pos += step) {
            uint64_t w = load_be64(base + (pos >> 3)) << (pos & 7);
            for (int k = 0; k < per; k++, w <<= bits) out(i + static_cast<size_t>(k), static_cast<uint32_t>(w >> (64 - bits)));
        }
    }
    for (; i < n; i++, pos += static_cast<uint64_t>(bits)) out(i, bits_at(base, pos, bits));
}

// How packed integers become values: (ref + x sfac) dscale (edition 1)
// or a + x b (edition 2), in double precision, rounded to float.
struct Scaling {
    bool two_step;
    double ref, sfac, dscale;  // (ref + x sfac) dscale
    double a, b;               // a + x b
};

// Scales n integers below 2^31 into out.
void scale_values(const int32_t* x, size_t n, const Scaling& sc, float* out);

// The least and greatest of n integers and 0, into *lo and *hi.
void value_range(const int32_t* x, size_t n, int32_t* lo, int32_t* hi);

// Scales n packed values of one or two whole octets each, from p on, into
// out in one pass.
void scale_octets(const unsigned char* p, size_t n, int bytes, const Scaling& sc, float* out);

// Unpacks the first of n values of `bits` bits from p (a value starting on
// its first bit) into x, eight at a time where the processor allows, with
// no byte read beyond the first `readable` of p; the number done (0 where
// the processor or width does not allow it).
size_t unpack_groups(const unsigned char* p, size_t n, int bits, size_t readable, int32_t* x);

// Unpacks and scales the first of n values of `bits` bits from p (a value
// starting on its first bit) into out in one pass, sixteen at a time where
// the processor allows, with no byte read beyond the first `readable` of
// p; the number done (0 where the processor or width does not allow it).
size_t unpack_scaled_groups(const unsigned char* p, size_t n, int bits, size_t readable, const Scaling& sc,
                            float* out);

// The n values of `bits` bits (1 to 31) from bit pos, scaled into out:
// whole octets in one pass, other widths too where the processor allows;
// otherwise the integers of a block at a time, then the block scaled, each
// in a loop the compiler turns into vector instructions.
inline void unpack_scaled(const unsigned char* base, uint64_t pos, size_t n, int bits, const Scaling& sc,
                          float* out) {
    if ((pos & 7) != 0 && n > 0) {
        // The values before the first one that starts on a byte boundary
        // (a row of an odd width starts inside a byte) one by one, so that
        // the rest take the paths below; none where no value within eight
        // meets a boundary.
        size_t lead = 1;
        while (lead < 8 && lead < n && ((pos + lead * static_cast<uint64_t>(bits)) & 7) != 0) lead++;
        if (lead == n || ((pos + lead * static_cast<uint64_t>(bits)) & 7) == 0) {
            int32_t x[8];
            for (size_t i = 0; i < lead; i++)
                x[i] = static_cast<int32_t>(bits_at(base, pos + i * static_cast<uint64_t>(bits), bits));
            scale_values(x, lead, sc, out);
            pos += lead * static_cast<uint64_t>(bits);
            n -= lead;
            out += lead;
        }
    }
    if ((pos & 7) == 0 && (bits == 8 || bits == 16)) {
        scale_octets(base + (pos >> 3), n, bits / 8, sc, out);
        return;
    }
    if ((pos & 7) == 0 && bits % 8 != 0) {
        // The values and the eight bytes past the data are there to read.
        const size_t fast =
            unpack_scaled_groups(base + (pos >> 3), n, bits, (n * static_cast<size_t>(bits) + 7) / 8 + 8, sc, out);
        base += (pos + static_cast<uint64_t>(fast) * static_cast<uint64_t>(bits)) >> 3;
        pos = (pos + static_cast<uint64_t>(fast) * static_cast<uint64_t>(bits)) & 7;
        n -= fast;
        out += fast;
    }
    constexpr size_t kBlock = 512;
    int32_t x[kBlock];
    for (size_t done = 0; done < n;) {
        const size_t m = n - done < kBlock ? n - done : kBlock;
        const uint64_t at = pos + static_cast<uint64_t>(done) * static_cast<uint64_t>(bits);
        // The block's values and the eight bytes past the data are there
        // to read.
        const size_t fast = (at & 7) == 0 && bits % 8 != 0
                                ? unpack_groups(base + (at >> 3), m, bits, (m * static_cast<size_t>(bits) + 7) / 8 + 8, x)
                                : 0;
        unpack(base, at + static_cast<uint64_t>(fast) * static_cast<uint64_t>(bits), m - fast, bits,
               [&](size_t i, uint32_t v) { x[fast + i] = static_cast<int32_t>(v); });
        scale_values(x, m, sc, out + done);
        done += m;
    }
}

}  // namespace grib_unpack

#endif

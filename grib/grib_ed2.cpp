// GRIB edition 2: the walk through the sections of one field of a message
// and the identification section (originating centre and reference time),
// which the message's later fields share.
//
// Every section is read whole into a buffer sized by its own length; a
// section whose length does not hold what its template needs, or that
// runs past the product, ends the read with a message.
#include <new>

#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"

bool grib_read_section_body(GribSection& sec, int min_len, const char* fn, const char* what) {
    const int slen = GRIB_get_slen();
    const int sect = GRIB_get_sect();
    if (slen < min_len) {
        grib_refuse(fn, "section %d (%s) of %d octets is shorter than its %d", sect, what, slen, min_len);
        return false;
    }
    try {
        sec.v.assign(static_cast<size_t>(slen), 0);
    } catch (const std::bad_alloc&) {
        grib_refuse(fn, "no memory for section %d (%s) of %d octets", sect, what, slen);
        return false;
    }
    const GribState& s = grib_state();
    for (int i = 0; i < 5; i++) sec.v[i] = s.data[i];
    return grib_read_bytes(sec.v.data() + 5, slen - 5, fn, what);
}

int GRIB_IDS(int grd_fd, GRD_report* grd) {
    GribState& s = grib_state();
    if (grib_fetch(grd_fd) == nullptr || grd == nullptr) return 0;
    GribSection sec;
    if (!grib_read_section_body(sec, 21, "GRIB_IDS", "identification")) return 0;
    grd->version = s.version;
    s.source = grd->source = static_cast<int>(sec.u16(6));
    grib_set_date(&s.date, static_cast<int>(sec.u16(13)), static_cast<int>(sec.u(15)), static_cast<int>(sec.u(16)),
                  static_cast<int>(sec.u(17)), static_cast<int>(sec.u(18)));
    grd->date = s.date;
    grd->type = 0;
    s.have_ids = true;
    return 1;
}

int GRIB_read_field(int grd_fd, GRD_report* grd, int rep_type) {
    GribState& s = grib_state();
    if (grib_fetch(grd_fd) == nullptr || grd == nullptr) return -1;
    const char* fn = "GRIB_read_field";
    const bool identity_only = rep_type == 1 || rep_type == 2;
    bool product = false;
    while (GRIB_read_section(grd_fd) == 1) {
        const int sect = GRIB_get_sect();
        int r = 1;
        switch (sect) {
        case 1: r = GRIB_IDS(grd_fd, grd); break;
        case 3: r = GRIB_GDS(grd_fd, grd); break;
        case 4:
            if (!s.have_ids || !s.have_gds) {
                grib_refuse(fn, "product definition without %s before it in the message",
                            s.have_ids ? "a grid definition" : "an identification section");
                return 0;
            }
            r = GRIB_PDS(grd_fd, grd);
            product = r >= 1;
            break;
        case 5: r = GRIB_DRS(grd_fd, grd); break;
        // The bit map is taken also for an identity: a later field of the
        // message may reuse it.
        case 6: GRIB_BMS(grd_fd); break;
        case 7:
            if (!product) {
                grib_refuse(fn, "data section without a product definition before it");
                return 0;
            }
            if (identity_only)
                GRIB_skip_section(grd_fd);
            else
                r = GRIB_DS(grd_fd, grd);
            if (r < 1) return r;
            // The header after the data: the end marker or the next field.
            GRIB_read_section(grd_fd);
            return 1;
        default: GRIB_skip_section(grd_fd); break;
        }
        if (r < 1) return r;
    }
    // The message ended (or broke off) before the field's data section.
    const int sect = GRIB_get_sect();
    if (sect == -1)
        grib_refuse(fn, "the message ends before the data section of its field");
    else if (sect > 8 && sect != 99)
        grib_refuse(fn, "section number %d is no section", sect);
    else if (sect != 99)
        grib_refuse(fn, "the message is cut off before the data section of its field");
    return -1;
}

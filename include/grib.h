// Shared constants of the GRIB decoder: the product-header kinds kept in
// the `itype` field of an open GRIB grid file, and the decoder's trace
// levels.
#ifndef ZOR_GRIB_H
#define ZOR_GRIB_H

// Product-header kinds (GRD_file::itype of a GRIB file; 0 until known).
enum {
    GRIB_HDR_NONE = 0,
    GRIB_HDR_ZOR = 1,      // "** " line with the header text
    GRIB_HDR_LDM = 2,      // SOH block with a sequence number and a WMO heading
    GRIB_HDR_OLD_ZOR = 3,  // "GRIB: <size>" line, then an SOH block
    GRIB_HDR_RAW = 4       // no header
};

// The header text given to products without a header.
#define GRIB_RAW_HEADER "GRIB01 KXXX 010000"

// Characters of the header text handed out by GRIB_get_WMO_header.
#define GRIB_WMO_HEADER_LEN 18

// Trace levels of the decoder: identity lines and section details.
#define GRIB_TRACE 0x40000000u
#define GRIB_DETAIL 0x80000000u

#endif

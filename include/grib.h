// Shared constants and records of the GRIB decoder: the product-header
// kinds kept in the `itype` field of an open GRIB grid file, the decoder's
// trace levels, and one entry of the edition-2 parameter table.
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

// The edition-2 parameter table file of the file_path directory.
#define GRIB2_VAR_FILE "grib2_var.lup"

// One entry of the edition-2 parameter table.
struct GribParam {
    int ind;         // variable code
    int ver;         // not used
    int src;         // originating centre; 0 any
    int disc;        // discipline
    int cat;         // parameter category
    int param;       // parameter number
    char name[20];   // variable abbreviation of the variable table file
    char units[30];
    char lname[80];  // long name
};

#endif

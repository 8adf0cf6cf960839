// Shared records of bulletins, stations and MOS decoding.
#ifndef ZOR_BULLETINS_H
#define ZOR_BULLETINS_H

#include "foundation.h"
#include "variables.h"

// ---- column scanner and bulletin files (parse_param, ...) ----

// ---- MOS report records (MOS_report, MOSU_report, MOSM_report) ----

// ---- city database and station table (CTY_data, CTY_locate) ----

#endif

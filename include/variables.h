// Shared records and constants of the variables and surface observations.
#ifndef ZOR_VARIABLES_H
#define ZOR_VARIABLES_H

#include "foundation.h"

// ---- variable table (VAR_data and its constants) ----

// ---- surface reports (SFC_report, SFC_info) ----

#endif

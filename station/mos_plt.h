// The MOS plot: the plot driver, the prompt loops around it and the MOS
// data source, which share the open bulletin file and its date.
#ifndef ZOR_STATION_MOS_PLT_H
#define ZOR_STATION_MOS_PLT_H

#include "bulletins.h"
#include "station.h"

// Data source operations per report kind (surface, upper-air, extended).
// get_var: 1 when the kind knows the variable. read_report: 1 use, 0 skip,
// -1 end of data. get_data: 1 (MOSM: 0 when the day is out of range).
int MOS_get_var(VAR_data* var);
int MOSU_get_var(VAR_data* var);
int MOSM_get_var(VAR_data* var);
int MOS_read_report(MOS_report* report, CTY_locate* data);
int MOSU_read_report(MOSU_report* report, CTY_locate* data);
int MOSM_read_report(MOSM_report* report, CTY_locate* data);
int MOS_get_data(MOS_report* report, VAR_data* var, RAW_data* data);
int MOSU_get_data(MOSU_report* report, VAR_data* var, RAW_data* data);
int MOSM_get_data(MOSM_report* report, VAR_data* var, RAW_data* data);

#endif

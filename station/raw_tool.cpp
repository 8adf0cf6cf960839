// Raw output of station plots and the opening of raw-file specifications.
//
// The output of one station group goes to its own file: RAW_date_open
// names it by the current naming convention with the keys v (the first
// station-plot variable that can be written) and f (its forecast time), so
// that the groups and the frames of an animation each keep their own file;
// RAW_close_file ends it, and the save routines write nothing until the next
// RAW_date_open.
#include "station/raw_tool.h"

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "plot/maptran.h"
#include "station/raw_read.h"
#include "station/raw_tool_internal.h"
#include "variables/var_tool.h"

namespace {

constexpr float kMiss = -9999.0f;

int raw_fd = -1;      // handle of the raw output; -1 while none is open
RAW_report report;    // the record being written
int stat_num = 1;     // record counter handed to RAW_write

void clear_report() {
    std::memset(&report, 0, sizeof report);
    report.type = -9999;
    report.wmo = -9999;
    report.lat = report.lon = report.elev = kMiss;
    report.prior = -9999;
    report.value[0] = report.value[1] = kMiss;
}

// Opens the raw output for station-plot entry i; true when open.
bool open_output(int i, Date* date, RAW_info* info) {
    char name[FILE_NAME_LEN] = "", full[FILE_NAME_LEN] = "";
    FILE_set_key('v', VAR_get_name(i));
    FILE_set_key('f', VAR_get_time_key(i));
    FILE_set_date(date, name);
    if (FILE_add_path(RES_get("raw_path"), name, full) == nullptr) zor_strlcpy(full, name, sizeof full);
    if (FILE_overwrite(full, 1) != 1) {
        MESS_print(64, "RAW_date_open: Unable to overwrite raw file: %s\n", full);
        return false;
    }
    int type = 1;
    int fd = RAW_open(full, 1, &type);
    if (fd < 0) {
        MESS_print(64, "RAW_date_open: Unable to create raw file: %s\n", full);
        return false;
    }
    MESS_print(0xF00, "Opening raw file: %s\n", full);
    raw_fd = fd;
    stat_num = 1;
    char label[VAR_LABEL_LEN] = "", datim[DATE_LABEL_LEN] = "";
    VAR_make_var_form_datatype(i, label);
    zor_strlcpy(info->info, label, sizeof info->info);
    if (date != nullptr) DATE_make_label(date, datim);
    zor_strlcpy(info->datim, datim, sizeof info->datim);
    return true;
}

}  // namespace

void RAW_reset_tool_module() {
    raw_fd = -1;
    stat_num = 1;
    clear_report();
}
ZOR_RESET_REGISTER(821, RAW_reset_tool_module)

int RAW_file_open(char* file, char** ind, char** fmt, int mode) {
    char* dummy_ind = nullptr;
    char* dummy_fmt = nullptr;
    if (ind == nullptr) ind = &dummy_ind;
    if (fmt == nullptr) fmt = &dummy_fmt;
    *ind = RAW_field_code(1);
    *fmt = nullptr;
    if (file == nullptr) return -1;

    // The first two characters always belong to the name.
    if (std::strlen(file) >= 3) {
        char* sep = std::strpbrk(file + 2, "-:");
        if (sep != nullptr && *sep == '-') {
            *sep = '\0';
            char* field = sep + 1;
            char* colon = std::strchr(field, ':');
            if (colon != nullptr) {
                *colon = '\0';
                *fmt = colon + 1;
            }
            if (field[0] >= '0' && field[0] <= '9') {
                // A value column number; past the last possible column it
                // stays a code that selects no column.
                int n = 0;
                for (const char* p = field; *p >= '0' && *p <= '9' && n <= 1000; ++p) n = n * 10 + (*p - '0');
                *ind = RAW_field_code((n > 1000 ? 1000 : n) + 10);
            } else {
                *ind = field;
            }
        } else if (sep != nullptr) {
            *sep = '\0';
            *fmt = sep + 1;
        }
    }

    char full[FILE_NAME_LEN] = "";
    if (FILE_add_path(RES_get("raw_path"), file, full) == nullptr) {
        MESS_print(192, "RAW_file_open: Unable to open file:%s\n", file);
        return -1;
    }
    int type = mode == 0 ? 0 : 1;
    int fd = RAW_open(full, mode, &type);
    if (fd < 0) MESS_print(192, "RAW_file_open: Unable to open file:%s\n", full);
    return fd;
}

int RAW_date_open(Date* date) {
    // An output still open from a group that was not closed ends here, so
    // that its file is complete and this group gets its own.
    if (raw_fd >= 0) RAW_close_file();

    RAW_info info;
    std::memset(&info, 0, sizeof info);
    int columns = 0;
    for (int i = 0; i < VAR_get_num(); i++) {
        if (raw_fd < 0 && VAR_is_type_PLOT(i)) open_output(i, date, &info);
        if (raw_fd < 0) continue;
        int flag = VAR_get_flag(i);
        if (flag != 0 && flag != 1) continue;
        char label[VAR_LABEL_LEN] = "";
        VAR_make_var_form_datatype(i, label);
        std::string fmt = std::string(VAR_print_type(VAR_get_type(i))) + ":" + VAR_get_format(i);
        char* code = RAW_field_code(columns + 10);
        RAW_set_field_name(raw_fd, code, VAR_get_name(i));
        RAW_set_field_info(raw_fd, code, label);
        RAW_set_field_fmt(raw_fd, code, fmt.c_str());
        columns++;
    }
    if (raw_fd >= 0) RAW_putinfo(raw_fd, &info);
    return columns;
}

int RAW_save_station(CTY_locate* data) {
    if (raw_fd < 0) return -1;
    if (data == nullptr) return 0;
    clear_report();
    float lat = kMiss, lon = kMiss;
    if (data->x == kMiss || data->y == kMiss || !std::isfinite(data->x) || !std::isfinite(data->y) ||
        MAP_untran(data->x, data->y, &lat, &lon) == 0) {
        lat = lon = kMiss;
    }
    report.lat = lat;
    report.lon = lon;
    std::string id(data->id, strnlen(data->id, sizeof data->id));
    zor_strlcpy(report.id, id.c_str(), sizeof report.id);
    RAW_write(raw_fd, &report, RAW_field_code(3), &stat_num);
    return 0;
}

int RAW_save_data(RAW_data* data) {
    if (raw_fd < 0) return -1;
    if (data == nullptr) return 0;
    report.type = data->type;
    report.value[0] = data->value[0];
    report.value[1] = data->value[1];
    zor_strlcpy(report.data, data->data, sizeof report.data);
    report.format[0] = '\0';
    RAW_write(raw_fd, &report, RAW_field_code(4), &stat_num);
    return 0;
}

int RAW_save_end() {
    if (raw_fd < 0) return -1;
    RAW_write(raw_fd, &report, RAW_field_code(5), &stat_num);
    stat_num++;
    return 0;
}

int RAW_close_file() {
    if (raw_fd < 0) return -1;
    RAW_close(raw_fd);
    raw_fd = -1;
    return 0;
}

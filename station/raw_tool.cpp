// The station plot record and station text; raw output of station plots
// and the opening of raw-file specifications.
//
// The output of one station group goes to its own file: RAW_date_open
// names it by the current naming convention with the keys v (the first
// station-plot variable that can be written) and f (its forecast time), so
// that the groups and the frames of an animation each keep their own file;
// RAW_close_file ends it, and the save routines write nothing until the next
// RAW_date_open.
#include "station/raw_tool.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "map/maptran.h"
#include "graphics/colors.h"
#include "station/raw_plt.h"
#include "station/raw_plt_internal.h"
#include "station/raw_read.h"
#include "station/raw_tool_internal.h"
#include "variables/var_tool.h"

namespace {

int raw_fd = -1;      // handle of the raw output; -1 while none is open
std::string raw_name; // the file of the raw output
RAW_report report;    // the record being written
int stat_num = 1;     // record counter handed to RAW_write

void clear_report() {
    std::memset(&report, 0, sizeof report);
    report.type = ZOR_MISS;
    report.wmo = ZOR_MISS;
    report.lat = report.lon = report.elev = ZOR_MISS_F;
    report.prior = ZOR_MISS;
    report.value[0] = report.value[1] = ZOR_MISS_F;
}

// Opens the raw output for station-plot entry i; true when open.
// conv names the naming convention; NULL: the current one, as FILE_set_date.
bool open_output(int i, const char* conv, Date* date, RAW_info* info) {
    char name[FILE_NAME_LEN] = "", full[FILE_NAME_LEN] = "";
    if (date != nullptr && !DATE_known(date)) {
        // Raw files are named and dated by the data's date.
        MESS_print(M_WARN_C, "RAW_date_open: the data have no date: no raw file is written\n");
        return false;
    }
    FILE_set_key('v', VAR_get_name(i));
    FILE_set_key('f', VAR_get_time_key(i));
    const int made = conv != nullptr ? FILE_expand(conv, date, name) : FILE_set_date(date, name);
    // A name too long to be made is refused whole, never cut (the name
    // itself was told where it was made).
    if (made < 0 || FILE_add_path_once(RES_get("raw_path"), name, full) == nullptr) {
        MESS_print(M_WARN_C, "RAW_date_open: Unable to create raw file: its name is longer than %d characters\n",
                   FILE_NAME_LEN - 1);
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return false;
    }
    if (const int policy = FILE_overwrite(full, 1); policy != 1) {
        // Nothing failed: the message says what was done and how to have
        // the file replaced.
        if (policy == 2)
            MESS_print(M_WARN_C, "RAW_date_open: the raw file %s exists and raw files are not appended to; it is "
                       "kept as it is; -pf over replaces it\n", full);
        else
            MESS_print(M_WARN_C, "RAW_date_open: the raw file %s exists and is kept as it is; -pf over replaces "
                       "it\n", full);
        return false;
    }
    int type = 1;
    errno = 0;
    int fd = RAW_open(full, 1, &type);
    if (fd < 0) {
        MESS_print(M_WARN_C, "RAW_date_open: Unable to create raw file: %s: %s\n", full,
                   errno != 0 ? std::strerror(errno) : "the name cannot be opened");
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return false;
    }
    MESS_print(M_MESS, "Opening raw file: %s\n", full);
    raw_fd = fd;
    raw_name = full;
    stat_num = 1;
    char label[VAR_LABEL_LEN] = "", datim[DATE_LABEL_LEN] = "";
    VAR_make_var_form_datatype(i, label);
    zor_strlcpy(info->info, label, sizeof info->info);
    if (date != nullptr) DATE_make_label(date, datim);
    zor_strlcpy(info->datim, datim, sizeof info->datim);
    return true;
}

bool present(float v) { return v != ZOR_MISS_F && std::isfinite(v); }

bool wind_code(int t) { return t == 21 || t == 22 || (t >= 32 && t <= 35); }

// Whether the plot format of the item holds a number format word.
bool has_number_format(const RAW_data& d) {
    const std::string all(d.format, strnlen(d.format, sizeof d.format));
    return all.rfind('%', 0) == 0 || all.find(":%") != std::string::npos;
}

// The last number format word of the item's plot format that can be used
// (words are ':'-separated; a refused or cut one gives ""), "" for none.
std::string value_number_format(const RAW_data& d) {
    std::string fmt;
    const std::string all(d.format, strnlen(d.format, sizeof d.format));
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string word = all.substr(start, end - start);
        if (!word.empty() && word[0] == '%') {
            const bool fits = word.size() < sizeof(RAW_attribs::format);
            fmt = fits && RAW_format_ok(word.c_str()) ? word : std::string();
        }
        start = end + 1;
    }
    return fmt;
}

// The number format the drawing of the item takes: the last word of its
// plot format that is one (words are ':'-separated; a refused or cut one
// is left to the drawing to report), else the plot's own. The text is
// written before the item is drawn, so the format of the drawing before
// (another item's) must not stand in for it.
std::string item_number_format(const RAW_data& d) {
    const std::string own = value_number_format(d);
    return own.empty() && !has_number_format(d) ? std::string(RAW_base_attribs().format) : own;
}

// The value text of an item in the number format `fmt`; `written` false
// when nothing is written.
std::string value_text(const RAW_data& d, const char* fmt, bool* written) {
    *written = true;
    switch (d.type) {
        case 1:
            if (d.data[0] != '\0') return d.data;
            return present(d.value[0]) ? RAW_format_value(fmt, d.value[0], false) : "";
        case 2:
            if (!present(d.value[0])) break;
            return RAW_format_value(fmt, d.value[0], false);
        case 3:
        case 4:
        case 31:
        case 36:
            return d.data;
        case 5:
            return present(d.value[0]) ? RAW_format_value(fmt, d.value[0], true) : "";
        default:
            if (wind_code(d.type)) {
                auto part = [](float v) { return std::isfinite(v) ? zor_format("%1.0f", v) : std::string("-9999"); };
                return part(d.value[0]) + "-" + part(d.value[1]);
            }
            break;
    }
    *written = false;
    return "";
}

}  // namespace

int RAW_data_init(RAW_data* data) {
    if (data == nullptr) return 0;
    data->x = data->y = ZOR_MISS_F;
    data->value[0] = data->value[1] = ZOR_MISS_F;
    data->data[0] = '\0';
    data->format[0] = '\0';
    ATTRIB_init(&data->attr);
    return 0;
}

int RAW_data_init_val(RAW_data* data) {
    if (data == nullptr) return 0;
    data->value[0] = data->value[1] = ZOR_MISS_F;
    data->data[0] = '\0';
    return 0;
}

RAW_data* RAW_set(RAW_data* raw, float x, float y, int type, const char* format, const char* data,
                  const float* value) {
    if (raw == nullptr) return raw;
    RAW_data_init(raw);
    raw->x = x;
    raw->y = y;
    raw->type = type;
    auto copy = [](char* dst, const char* src, size_t size, const char* what) {
        if (src == nullptr) return;
        zor_strlcpy(dst, src, static_cast<int>(size));
        if (std::strlen(src) >= size)
            MESS_print(M_WARN, "RAW_set: The %s is cut to %d characters: %s\n", what, static_cast<int>(size) - 1, src);
    };
    copy(raw->format, format, sizeof raw->format, "plot format");
    copy(raw->data, data, sizeof raw->data, "text");
    if (value != nullptr) {
        raw->value[0] = value[0];
        raw->value[1] = value[1];
    }
    return raw;
}

int RAW_print(int lev, RAW_data* data) {
    if (data == nullptr) return 0;
    MESS_print(lev, "Location: %f %f\n", data->x, data->y);
    MESS_print(lev, "Type: %d\n", data->type);
    MESS_print(lev, "Format: %s\n", data->format);
    MESS_print(lev, "Data: %s\n", data->data);
    MESS_print(lev, "Value: %f\n", data->value[0]);
    return 0;
}

int RAW_data_to_string(char* str, RAW_data* data) {
    if (str == nullptr || data == nullptr) return 0;
    bool written;
    std::string t = value_text(*data, RAW_get_format(), &written);
    if (written) zor_strlcpy(str, t.c_str(), RAW_VALUE_TEXT_LEN);
    return 0;
}

int RAW_set_var_string(VAR_data* var, RAW_data* data, char* str) {
    if (str == nullptr || var == nullptr || data == nullptr) return 0;
    const bool entry = var->flag <= 4;  // a plain entry, not a group, vector or nested one
    if (str[0] != '\0' && !entry) return 0;
    bool written;
    std::string t = value_text(*data, item_number_format(*data).c_str(), &written);
    if (!entry || strnlen(str, RAW_VAR_STRING_LEN) > 109) {
        zor_strlcpy(str, t.c_str(), RAW_VAR_STRING_LEN);
        return 0;
    }
    // The station's first item met again: a new frame starts the text anew.
    std::string name(var->name, strnlen(var->name, sizeof var->name));
    std::string head = name + "=";
    if (std::strncmp(str, head.c_str(), head.size()) == 0) str[0] = '\0';
    std::string text(str, strnlen(str, RAW_VAR_STRING_LEN - 1));
    text += head + t + " ";
    zor_strlcpy(str, text.c_str(), RAW_VAR_STRING_LEN);
    return 0;
}

void RAW_reset_tool_module() {
    raw_fd = -1;
    raw_name.clear();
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
        MESS_print(M_WARN, "RAW_file_open: Unable to open file:%s\n", file);
        return -1;
    }
    int type = mode == 0 ? 0 : 1;
    int fd = RAW_open(full, mode, &type);
    if (fd < 0) MESS_print(M_WARN, "RAW_file_open: Unable to open file:%s\n", full);
    return fd;
}

namespace {

// Opens the raw output named by the first station-plot entry of beg..end
// that can be written and defines the value columns of the plain entries
// of that range from that entry on; for a station group (`group`) of every
// plain station-plot entry of the range, one for each value its station
// lines hold. Returns the number of columns.
int open_range(const char* conv, Date* date, int beg, int end, bool group) {
    // An output still open from a group that was not closed ends here, so
    // that its file is complete and this group gets its own.
    if (raw_fd >= 0) RAW_close_file();

    RAW_info info;
    std::memset(&info, 0, sizeof info);
    int columns = 0;
    if (beg < 0) beg = 0;
    if (group) {
        for (int i = beg; raw_fd < 0 && i <= end && i < VAR_get_num(); i++)
            if (VAR_is_type_PLOT(i)) open_output(i, conv, date, &info);
    }
    for (int i = beg; i <= end && i < VAR_get_num(); i++) {
        if (!group && raw_fd < 0 && VAR_is_type_PLOT(i)) open_output(i, conv, date, &info);
        if (raw_fd < 0) continue;
        int flag = VAR_get_flag(i);
        if (flag != 0 && flag != 1) continue;
        if (group && !VAR_is_type_PLOT(i)) continue;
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

}  // namespace

int RAW_date_open(Date* date) { return open_range(nullptr, date, 0, VAR_get_num() - 1, false); }

int RAW_date_open_group(Date* date, int beg, int end) { return open_range(nullptr, date, beg, end, true); }

int RAW_conv_open_group(const char* conv, Date* date, int beg, int end) {
    return open_range(conv, date, beg, end, true);
}

int RAW_save_station(CTY_locate* data) {
    if (raw_fd < 0) return -1;
    if (data == nullptr) return 0;
    clear_report();
    float lat = ZOR_MISS_F, lon = ZOR_MISS_F;
    if (data->x == ZOR_MISS_F || data->y == ZOR_MISS_F || !std::isfinite(data->x) || !std::isfinite(data->y) ||
        MAP_untran(data->x, data->y, &lat, &lon) == 0) {
        lat = lon = ZOR_MISS_F;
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
    // A number the source gives a format of its own (hundredths of an
    // inch, tenths of a mile) keeps it, so that the file draws it as the
    // plot did, not rounded to a whole number.
    report.format[0] = '\0';
    if (data->type == VT_VALUE) {
        const std::string own = value_number_format(*data);
        if (!own.empty()) zor_strlcpy(report.format, own.c_str(), sizeof report.format);
    }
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
    // The file as the run leaves it is its own output from now on.
    FILE_note_written(raw_name.c_str());
    raw_name.clear();
    return 0;
}

// Prints a raw station file as the raw-file readers see it: the header,
// the field list, then one line per station with its id, position and
// values (each as field=value text, with its plot format in brackets).
//
//   raw_list [-p raw_path] spec
//
// spec is a raw-file text: a file name, optionally "-" and a
// field (a name or a value column number from 0) and ":" and plot-format
// words. With a field only that field of each station is listed. Exit
// status 0, 1 when the file cannot be opened or holds no station, 2 for a
// usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "station/raw_read.h"
#include "station/raw_tool.h"
#include "tool_usage.h"

namespace {

constexpr const char* kUsage = "usage: raw_list [-p raw_path] spec\n";

std::string value_text(const RAW_report& r) {
    std::string s = r.data[0] != '\0' ? r.data : "-";
    if (r.format[0] != '\0') s.append(" [").append(r.format).append("]");
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    const char* spec = nullptr;
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            RES_put("raw_path", argv[++i]);
        } else if (spec == nullptr && !tool::option_word(argv[i])) {
            spec = argv[i];
        } else {
            return tool::usage(kUsage, tool::asks_help(argv[i]));
        }
    }
    if (spec == nullptr) return tool::usage(kUsage, false);
    std::vector<char> text(spec, spec + std::strlen(spec) + 1);
    char* field = nullptr;
    char* fmt = nullptr;
    int fd = RAW_file_open(text.data(), &field, &fmt, 0);
    if (fd < 0) return 1;
    RAW_info info{};
    const bool header = RAW_getinfo(fd, &info) == 0;
    if (header) MESS_print(15, "Date: %s\nDescription: %s\n", info.datim, info.info);
    int num = RAW_get_num_field(fd);
    for (int i = 0; i < num; i++) {
        const char* name = RAW_get_field_name(fd, RAW_field_code(i + 7));
        const char* desc = RAW_get_field_info(fd, RAW_field_code(i + 7));
        const char* pf = RAW_get_field_fmt(fd, RAW_field_code(i + 7));
        MESS_print(15, "Field %d: %s \"%s\" %s\n", i, name ? name : "", desc ? desc : "", pf ? pf : "");
    }
    if (fmt != nullptr) MESS_print(15, "Format: %s\n", fmt);

    bool every = field == RAW_field_code(1);
    RAW_report r{};
    int n = 0;
    bool start = true;
    std::string line;
    // A file without the "ZORRAW" header is a raw file only where a line
    // gives a station's position or a number: a text of words ("hello
    // world") is none. Its lines are held until one does.
    bool proven = header;
    std::vector<std::string> held;
    for (int res; (res = RAW_read(fd, &r, field, &n)) != -1;) {
        if (!proven && ((r.lat != ZOR_MISS_F && r.lon != ZOR_MISS_F) || r.value[0] != ZOR_MISS_F)) {
            proven = true;
            for (const std::string& h : held) MESS_print(15, "%s\n", h.c_str());
            held.clear();
        }
        if (start) {
            char head[96];
            std::snprintf(head, sizeof head, "%-8s %7.2f %8.2f", r.id, r.lat, r.lon);
            line = head;
            start = false;
        }
        if (every && res == 1) {
            if (r.type < 0) continue;  // a station without values
            const char* name = RAW_get_field_name(fd, RAW_field_code(r.type + 7));
            line.append(" ").append(name ? name : std::to_string(r.type)).append("=").append(value_text(r));
            continue;
        }
        if (!every) line.append(" ").append(value_text(r));
        if (proven)
            MESS_print(15, "%s\n", line.c_str());
        else
            held.push_back(line);
        start = true;
        n++;
    }
    RAW_close(fd);
    if (!proven && n > 0) {
        MESS_print(M_WARN, "raw_list: %s is no raw file: it has no \"ZORRAW\" header and no line of it gives a "
                   "station's position or a number\n", spec);
        return 1;
    }
    if (n == 0) {
        MESS_print(M_WARN, "raw_list: %s holds no station\n", spec);
        return 1;
    }
    return 0;
}

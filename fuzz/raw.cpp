// Raw station files: the header, the field list and every station with its
// values, read as the raw-file readers and the listing tool read them
// (whole, or one field of each station), and written again.
//
// Input: one byte choosing the field asked for (all, value column 0 or 1,
// the field named "wx", or column 80, past any file's), then the file.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "station/raw_read.h"
#include "station/raw_tool.h"

namespace {

const char* const kSpecs[] = {"file.raw", "file.raw-0", "file.raw-1", "file.raw-wx", "file.raw-80:nolabel",
                              "file.raw:sz=2"};
constexpr int kMaxReads = 20000;

void copy(int fd, const std::vector<RAW_report>& reports) {
    std::string name = fz::path("copy.raw");
    int type = 0;
    const int out = RAW_open(name.data(), 1, &type);
    if (out < 0) return;
    RAW_info info{};
    if (RAW_getinfo(fd, &info) == 0) RAW_putinfo(out, &info);
    int n = 0;
    for (RAW_report r : reports) {
        if (RAW_write(out, &r, RAW_field_code(1), &n) != 0) break;
        n++;
    }
    RAW_close(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const char* spec = kSpecs[in.take() % std::size(kSpecs)];
    fz::put("file.raw", in.data, in.size);
    RES_put("raw_path", fz::dir().c_str());
    std::vector<char> text(spec, spec + std::strlen(spec) + 1);
    char* field = nullptr;
    char* fmt = nullptr;
    const int fd = RAW_file_open(text.data(), &field, &fmt, 0);
    if (fd < 0) return 0;
    RAW_info info{};
    RAW_getinfo(fd, &info);
    const int fields = RAW_get_num_field(fd);
    for (int i = 0; i < fields && i < RAW_MAX_FIELDS; i++) {
        RAW_get_field_name(fd, RAW_field_code(i + 7));
        RAW_get_field_info(fd, RAW_field_code(i + 7));
        RAW_get_field_fmt(fd, RAW_field_code(i + 7));
    }
    std::vector<RAW_report> reports;
    RAW_report r{};
    int n = 0;
    // As the listing reads: with every field asked for, one read per value
    // of a station, the station counted after its last.
    const bool every = field == RAW_field_code(1);
    for (int k = 0, res; k < kMaxReads && (res = RAW_read(fd, &r, field, &n)) != -1; k++) {
        if (every && res == 1) continue;
        if (reports.size() < 200) reports.push_back(r);
        n++;
    }
    RAW_rewind(fd);
    n = 0;
    if (RAW_read(fd, &r, RAW_field_code(1), &n) != -1) MESS_print(M_DEBUG_A, "%s\n", r.id);
    copy(fd, reports);
    RAW_close(fd);
    return 0;
}

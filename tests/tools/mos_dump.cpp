// mos_dump: prints the surface MOS reports decoded from a bulletin file.
//
//   mos_dump MODEL FILE
//
// MODEL is a model word (ngm, eta, nam, avn, gfs, mrf, gfsx); FILE may be
// "-", the standard input. Each station
// prints its id and forecast hours, then one line per quantity with the
// value of every forecast column ("." where the bulletin gives none;
// letter codes as their letter). Exit status 0, 1 when the file cannot be
// read or holds no report of the model, 2 for a usage error.

#include <cstdio>
#include <cstring>

#include "bulletins/mos_input.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "driver/zor_init.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/zstring.h"
#include "tool_usage.h"

namespace {

struct Quantity {
    const char* name;
    int (MOS_report::*field)[25];
    bool letter;
};
const Quantity kQuantities[] = {
    {"hour", &MOS_report::hour, false},   {"t", &MOS_report::t, false},
    {"td", &MOS_report::td, false},       {"ext_t", &MOS_report::ext_t, false},
    {"w_dir", &MOS_report::w_dir, false}, {"w_spd", &MOS_report::w_spd, false},
    {"cover", &MOS_report::cover, true},  {"pop6", &MOS_report::pop6, false},
    {"pop12", &MOS_report::pop12, false}, {"qpf6", &MOS_report::qpf6, false},
    {"qpf12", &MOS_report::qpf12, false}, {"pot6", &MOS_report::pot6, false},
    {"post6", &MOS_report::post6, false}, {"pot12", &MOS_report::pot12, false},
    {"post12", &MOS_report::post12, false}, {"ptype", &MOS_report::ptype, true},
    {"qsf6", &MOS_report::qsf6, false},   {"qsf12", &MOS_report::qsf12, false},
    {"hght", &MOS_report::hght, false},   {"vis", &MOS_report::vis, false},
    {"obvis", &MOS_report::obvis, true},
};

void print_report(const MOS_report& r) {
    std::printf("%s model %d columns %d\n", r.id, r.model, r.num);
    // MRF and GFSX keep the normal minimum and maximum behind the columns.
    const MOS_model* m = MOS_model_of_code(r.model);
    int width = r.num + (m != nullptr ? m->normals : 0);
    for (const Quantity& q : kQuantities) {
        const int* v = r.*q.field;
        bool any = false;
        for (int i = 0; i < width; i++) any = any || v[i] != ZOR_MISS;
        if (!any) continue;
        std::printf("%-7s", q.name);
        int n = (q.field == &MOS_report::ext_t) ? width : r.num;
        for (int i = 0; i < n; i++) {
            if (v[i] == ZOR_MISS)
                std::printf("    .");
            else if (q.letter)
                std::printf("    %c", (char)v[i]);
            else
                std::printf(" %4d", v[i]);
        }
        std::printf("\n");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    const bool help = argc > 1 && tool::asks_help(argv[1]);
    if (help || argc != 3 || tool::option_word(argv[1]) || tool::option_word(argv[2])) {
        std::fprintf(help ? stdout : stderr, "usage: %s MODEL FILE\n", argv[0]);
        return help ? 0 : 2;
    }
    const MOS_model* model = MOS_model_of_word(argv[1]);
    if (model == nullptr || model->kind != MOS_KIND_SURFACE) {
        std::fprintf(stderr, "%s: unknown model: %s\n", argv[0], argv[1]);
        return 2;
    }
    FLAG_set(FL_in_kind, model->code);
    // The standard input ("-") or a FIFO is read once and kept, so that
    // the decoder can go back in it as in a file.
    char use[FILE_NAME_LEN];
    if (MOS_input_file(argv[2], use) != 1) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[2]);
        return 1;
    }
    FILE_set_filename(use);
    int ind = MOS_open(nullptr);
    if (ind < 0) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[2]);
        return 1;
    }
    MOS_report rep;
    std::memset(&rep, 0, sizeof rep);
    int count = 0;
    for (int statnum = 0; MOS_read(ind, &rep, 26, &statnum) == 0; statnum++) {
        print_report(rep);
        count++;
    }
    MOS_close(ind);
    std::printf("%d stations\n", count);
    if (count == 0) {
        // Said as the plotting program says it.
        std::fprintf(stderr, "%s holds no report of the model %s (%s)\n", MOS_input_shown(argv[2]), model->word,
                     model->product);
        return 1;
    }
    return 0;
}

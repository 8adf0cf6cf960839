// The command line and what else a user types: the program's options and
// arguments as its start takes and checks them (every option of its help,
// lists of any length, options given again), with a defaults file the
// user names or the current time of zorcurtime beside them; the raw-file
// calculator's commands; and station plot formats, drawn.
//
// Input: one byte choosing what the rest is, then the text:
//   0 the program's arguments, one a line (a bulletin named "b.mos" is a
//     small bulletin of the model gfs, read as far as the variable prompt);
//   1 a defaults file, a line "--" alone, then the arguments as in 0;
//   2 zorcurtime's value on the first line, then the arguments as in 0;
//   3 a raw-file calculator command, its words apart by blanks, over the
//     raw files a.raw, b.raw and t.raw;
//   4 a plot format (the resource plot_format) on the first line, the
//     plot parameters on the second, the format of one item after: the
//     item drawn as a value, a text and a wind onto a metafile page.
// A "/" in the text becomes "_" and a "|" "!", so that no name leads out
// of the private folder and no command is named: a command or file the
// user names on the command line is the user's, not a fault.
//
// Oracles, besides the guards: the program's end with any status ends the
// run and not the target; what the run prints, on the terminal and into
// any file it writes, grows at most linearly with the input (a warning
// per entry of a list that quotes the whole list grows with its square).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bulletins/mos_read.h"
#include "driver/zor_init.h"
#include "driver/zormos_keys.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/system_internal.h"
#include "fuzz/common.h"
#include "graphics/gks_ws.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station.h"
#include "station/mos_plt.h"
#include "station/mos_prompt.h"
#include "station/object.h"
#include "station/raw_math.h"
#include "station/raw_plt.h"
#include "station/raw_tool.h"
#include "variables/var_tool.h"

namespace {

// What a run may print whatever its input (the help, the model table, the
// messages of a defaults file), and per byte of input beyond it.
constexpr size_t kBase = 64 * 1024;
constexpr size_t kPerByte = 64;

// The program's end, thrown by ZOR_exit to take the run back.
struct Ended {
    int status;
};

[[noreturn]] void ended(int status) { throw Ended{status}; }

// The text with no "/" and no "|".
std::string tamed(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '/') c = '_';
        if (c == '|') c = '!';
    }
    return s;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p <= text.size()) {
        size_t q = text.find('\n', p);
        if (q == std::string_view::npos) q = text.size();
        out.emplace_back(text.substr(p, q - p));
        p = q + 1;
    }
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// The program's start as its main runs it, up to the variable prompt; the
// drawing itself is left to the other targets.
void program(std::vector<std::string> args) {
    std::vector<std::string> words = {"zormos", "-fp", fz::etc()};
    words.insert(words.end(), args.begin(), args.end());
    // Batch mode last, so that no prompt waits for an answer.
    words.emplace_back("-ba");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (RES_init((int)words.size(), argv.data(), zormos_keys, zormos_positional) != 1) ZOR_exit(1);
    FLAG_set_batch(1);
    if (FLAG_help()) {
        MESS_gather(1);
        RES_help_print("zormos", zormos_keys, zormos_positional);
        MOS_print_model_words(M_PRINT);
        MESS_gather(0);
        ZOR_exit_now(0);
    }
    ZOR_init();
    MOS_in_file();
    MOS_check_model();
    MOS_check_draw();
    MOS_check_scale();
    MOS_check_interval();
    MOS_check_words();
    VAR_set_def_type(VT_VALUE);
    Domain plot_domain;
    if (DOM_get_region(&plot_domain, 4) < 1) ZOR_exit(MOS_EXIT_DOMAIN);
    if (FILE_get_file("Enter the surface filename: ", nullptr) == 0) ZOR_exit(MOS_EXIT_NO_FILE);
    char name[FILE_NAME_LEN];
    FILE_get_filename(name);
    if (std::strcmp(name, "b.mos") != 0) return;
    MOS_keep_file();
    MOS_set_date(nullptr);
    MOS_check_file(&plot_domain);
    MOS_check_date();
    if (MOS_prompt_time()) {
        MOS_set_prompt_variable(1);
        MOS_prompt_variable();
    }
}

void calculator(const std::string& text) {
    fz::put("a.raw", "ZORRAW\n12Z  5 MAR 24\nfile a\nK001 40 -100 1\nK002 41 -101 2\nK003 42 -102 -\n");
    fz::put("b.raw", "ZORRAW\n00Z  6 MAR 24\nfile b\nK001 40 -100 10\nK005 44 -104 50\n");
    fz::put("t.raw", "ZORRAW\n12Z  5 MAR 24\n!surface\nid lat lon\ntemp:Temperature:%3.0f\ndewp::\nwind::\n$\n"
                     "K001 40 -100 21.5 10.5 -\nK002 41 -101 - 8 -\n");
    RES_put("raw_path", fz::dir().c_str());
    std::vector<std::string> words;
    for (size_t p = 0; p < text.size();) {
        size_t q = text.find_first_of(" \n", p);
        if (q == std::string::npos) q = text.size();
        if (q > p) words.push_back(text.substr(p, q - p));
        p = q + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    RAW_math_command((int)words.size(), argv.data());
}

void formats(const std::string& text) {
    const std::vector<std::string> l = lines(text);
    RES_put("plot_format", !l.empty() ? l[0].c_str() : nullptr);
    RES_put("plot_param", l.size() > 1 ? l[1].c_str() : nullptr);
    const std::string item = l.size() > 2 ? l[2] : "";
    if (!fz::open_ws("m")) return;
    Domain d;
    DOM_decode("ll,40,-100,41,21,0.5,0.5", &d);
    MAP_setup(&d);
    if (RAW_plot_init(nullptr, 1) == 0) {
        RAW_attribs a;
        RAW_init_attrib(&a);
        RAW_parse_format(&a, item.c_str());
        RAW_format_type(item.c_str());
        float x = 0, y = 0;
        MAP_tran(40.5f, -95, &x, &y);
        const int types[] = {1, 3, 33};
        for (int type : types) {
            RAW_data v;
            RAW_data_init(&v);
            float values[2] = {12.5f, type == 33 ? 15.0f : ZOR_MISS_F};
            RAW_set(&v, x, y, type, item.c_str(), "KABC", values);
            RAW_plot_data(&v);
        }
    }
    fz::close_ws();
}

// Bytes in the private folder's files.
size_t folder_bytes() {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(fz::dir(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec)) n += (size_t)it->file_size(ec);
    }
    return n;
}

// The standard streams of a run: input from /dev/null, output into files
// of the private folder, counted with every other file it writes there.
class Streams {
  public:
    Streams() {
        std::fflush(nullptr);
        for (int fd = 0; fd < 3; fd++) saved_[fd] = dup(fd);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(null);
        for (int fd = 1; fd < 3; fd++) {
            const std::string name = fz::path(fd == 1 ? "stdout.txt" : "stderr.txt");
            const int f = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(f, fd);
            close(f);
        }
    }
    ~Streams() {
        std::fflush(nullptr);
        for (int fd = 0; fd < 3; fd++) {
            dup2(saved_[fd], fd);
            close(saved_[fd]);
        }
    }
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

  private:
    int saved_[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = (ZOR_set_exit_hook(ended), true);
    (void)hooked;
    fz::Run run;
    fz::InFolder here;
    fz::Input in{data, size};
    const int kind = in.take() % 5;
    const std::string text = tamed(in.text());
    std::vector<std::string> l = lines(text);
    // A small bulletin the arguments may name.
    fz::copy(ZOR_SOURCE_DIR "/tests/data/station/mav_06z.txt", "b.mos");
    if (kind == 1) {
        std::string file;
        size_t k = 0;
        for (; k < l.size() && l[k] != "--"; k++) file += l[k] + "\n";
        fz::put("zor.cfg", file);
        setenv("zordefault", fz::path("zor.cfg").c_str(), 1);
        l.erase(l.begin(), l.begin() + (long)std::min(k + 1, l.size()));
    } else if (kind == 2 && !l.empty()) {
        setenv("zorcurtime", l[0].c_str(), 1);
        l.erase(l.begin());
    }
    const size_t given = folder_bytes();
    {
        Streams streams;
        try {
            if (kind <= 2)
                program(l);
            else if (kind == 3)
                calculator(text);
            else
                formats(text);
        } catch (const Ended&) {
        }
    }
    unsetenv("zordefault");
    unsetenv("zorcurtime");
    const size_t printed = folder_bytes() - std::min(given, folder_bytes());
    if (printed > kBase + kPerByte * size) {
        std::string head;
        if (FILE* f = std::fopen(fz::path("stderr.txt").c_str(), "r")) {
            char buf[600];
            head.assign(buf, std::fread(buf, 1, sizeof buf, f));
            std::fclose(f);
        }
        fz::fail("%zu bytes printed or written for an input of %zu bytes; the messages begin:\n%s", printed, size,
                 head.c_str());
    }
    return 0;
}

// The fuzz targets' shared start, per-input reset and private folder.
#include "fuzz/common.h"

#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "driver/zor_init.h"
#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"

namespace fz {

namespace {

std::string root;    // the process's own folder: work/ and etc/
std::string folder;  // root/work, emptied after each input
std::string lookups; // root/etc, a copy of the project's lookup files

// The resources that name folders data files are written to or read from.
const char* const kPaths[] = {"con_path",  "data_path", "raw_path",   "grid_path", "watch_path",
                              "image_path", "text_path", "model_path", "sat_path"};

void remove_folder() {
    std::error_code e;
    if (!root.empty()) std::filesystem::remove_all(root, e);
}

void make_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp");
    std::string name = base + "/zor_fuzz_XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        std::perror("fuzz: no private folder");
        std::abort();
    }
    root = name;
    folder = root + "/work";
    lookups = root + "/etc";
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    // The lookup folder: links to the project's lookup files (the guards
    // fail any write into it, which lies outside the work folder).
    std::filesystem::create_directory(lookups, ec);
    for (const auto& e : std::filesystem::directory_iterator(ZOR_SOURCE_DIR "/etc", ec))
        std::filesystem::create_symlink(e.path(), lookups + "/" + e.path().filename().string(), ec);
    // Removed when the process ends, also when an oracle fails it; a crash
    // leaves it for a look.
    std::atexit(remove_folder);
    setenv("HOME", folder.c_str(), 1);
    setenv("TMPDIR", folder.c_str(), 1);
    // Settings of the user who runs the fuzzer take no part.
    unsetenv("zordefault");
    unsetenv("zordevice");
    unsetenv("zorcurtime");
}

// libFuzzer's own outputs: what it keeps of a failed input.
void allow_artifacts(int argc, char** argv) {
    bool given = false;
    for (int i = 1; i < argc; i++) {
        for (const char* opt : {"-artifact_prefix=", "-exact_artifact_path="}) {
            const size_t n = std::strlen(opt);
            if (std::strncmp(argv[i], opt, n) == 0) {
                std::string p = argv[i] + n;
                if (!p.empty() && p[0] != '/') p = std::filesystem::current_path().string() + "/" + p;
                guards_allow(p);
                given = true;
            }
        }
    }
    // Without a prefix libFuzzer writes into the working folder, under
    // names of its own.
    if (!given)
        for (const char* kind : {"crash-", "leak-", "timeout-", "oom-", "slow-unit-", "mismatch-", "minimized-from-"})
            guards_allow(std::filesystem::current_path().string() + "/" + kind);
}

}  // namespace

const std::string& dir() { return folder; }

const char* etc() { return lookups.c_str(); }

void fail(const char* fmt, ...) {
    guards_on(false);
    std::va_list ap;
    va_start(ap, fmt);
    char what[8192];
    std::vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    // Through the sanitizer's report, which libFuzzer keeps writing where
    // it writes its own when it closes the target's standard error.
    const std::string line = std::string("fuzz oracle: ") + what;
    __sanitizer_report_error_summary(line.c_str());
    remove_folder();
    std::abort();
}

Run::Run() {
    ZOR_reset_all();
    ZOR_init();
    FLAG_reset(ZOR_MISS);
    FLAG_set_batch(1);
    RES_put("file_path", etc());
    // The data folders: a folder inside the work folder, so that a
    // template that joins text to a folder's name ("%Sx") names a file in
    // the work folder too.
    const std::string data = folder + "/d";
    mkdir(data.c_str(), 0700);
    for (const char* p : kPaths) RES_put(p, data.c_str());
    guards_on(true);
}

Run::~Run() {
    guards_on(false);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
}

InFolder::InFolder() : old_(getcwd(nullptr, 0)) {
    if (chdir(folder.c_str()) != 0) std::perror(folder.c_str());
}

InFolder::~InFolder() {
    if (old_ != nullptr && chdir(old_) != 0) std::perror(old_);
    std::free(old_);
}

std::string path(const char* name) { return folder + "/" + name; }

bool copy(const char* from, const char* name) {
    std::error_code ec;
    return std::filesystem::copy_file(from, path(name), std::filesystem::copy_options::overwrite_existing, ec);
}

std::string put(const char* name, const void* data, size_t size) {
    std::string p = path(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) {
        std::perror(p.c_str());
        std::abort();
    }
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return p;
}

bool open_ws(const char* device) {
    const char kind = device[0];
    const std::string out = path(kind == 'm' ? "out.meta" : kind == 'h' ? "out.hpgl" : "out.ps");
    const char* comma = std::strchr(device, ',');
    const std::string value = std::string(1, kind) + "," + out + (comma != nullptr ? comma : "");
    RES_put("device", value.c_str());
    const char* conn = nullptr;
    if (RES_getval("device", (char*)&conn, CV_device) != 1) return false;
    const int type = FLAG_get(FL_ws_type);
    if (gopen_gks(nullptr, 0) != 0) return false;
    if (gopen_ws(1, conn, type) != 0) {
        gclose_gks();
        return false;
    }
    Glim ws = {0, 1, 0, 0.8f};
    gset_ws_win(1, &ws);
    Glim win = {0, 100, 0, 80};
    Glim vp = {0, 1, 0, 0.8f};
    gset_win(1, &win);
    gset_vp(1, &vp);
    gsel_norm_tran(1);
    return true;
}

void close_ws() {
    gclose_ws(1);
    gclose_gks();
}

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

}  // namespace fz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fz::make_folder();
    fz::allow_artifacts(*argc, *argv);
    ZOR_init();
    return 0;
}

// What every fuzz target shares: the library started once as a program
// starts it, a private folder for the files an input is written to, every
// module put back to its start before each input, and the guards that
// fail a target which runs a command or writes outside its folder.
#ifndef ZOR_FUZZ_COMMON_H
#define ZOR_FUZZ_COMMON_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The project's top folder, where the lookup files and fixtures the
// targets take lie: given by the build; a compiler run without it takes
// the working folder, the top folder when run from there.
#ifndef ZOR_SOURCE_DIR
#define ZOR_SOURCE_DIR "."
#endif

namespace fz {

// The private folder of this process (made once; $HOME and $TMPDIR name
// it, and every *_path resource its folder "d"): the one folder an input
// may write in.
const std::string& dir();

// The project's lookup files (links to etc/ of the source tree, made at
// the start): the resource file_path.
const char* etc();


// Fails the target: prints "fuzz oracle: <what>" and aborts, so that
// libFuzzer keeps the input. Never returns.
[[noreturn]] void fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// One input's run: every module back to its start, batch mode, the paths
// set to the private folder, and the guards on; at its end the guards off
// and the folder emptied.
class Run {
  public:
    Run();
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

// The private folder as the process's working folder for a while: names
// relative to the working folder (which the user may give) stay in it.
class InFolder {
  public:
    InFolder();
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    char* old_;
};

// Writes bytes to `name` in the private folder; returns its full name.
std::string put(const char* name, const void* data, size_t size);
inline std::string put(const char* name, std::string_view text) { return put(name, text.data(), text.size()); }

// Copies the file `from` to `name` in the private folder; false when it
// cannot be read.
bool copy(const char* from, const char* name);

// The full name of `name` in the private folder.
std::string path(const char* name);

// Input splitting: the first byte chooses, the rest is the file.
struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t take() {
        if (size == 0) return 0;
        size--;
        return *data++;
    }
    std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Opens the graphics kernel and workstation 1 on a file device writing
// into the private folder ("p" PostScript, "h" HP-GL, "m" text metafile,
// with options after a comma as the device resource takes them), with a
// window of 0..100 by 0..80 in a viewport of the whole page selected;
// false when it cannot be opened. close_ws ends it.
bool open_ws(const char* device);
void close_ws();

// Seconds of a monotonic clock.
double now();

// The guards (guards.cpp): while on, a command started (popen, system, an
// exec, posix_spawn) or a file opened for writing outside the private
// folder fails the target.
void guards_on(bool on);
// Where libFuzzer may write what it keeps of a failed input: the prefix
// of -artifact_prefix (or the folder it was started in).
void guards_allow(const std::string& prefix);

}  // namespace fz

#endif

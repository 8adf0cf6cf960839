// The bulletin file a MOS reader takes. The readers go through a file
// several times (its date, the check of its reports, every frame of a
// plot) and go back in it to read a station block again, so a stream that
// gives its bytes once only (the standard input, a FIFO, a command's
// output) is read whole the first time and kept in an anonymous file,
// which they then open by name as a regular file. A stream longer than any
// bulletin is not kept: one that never ends would fill the disk. A name
// that cannot be read is said to be what it is.
#include "bulletins/mos_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"

namespace {

// A stream read and kept: the name it was given by, the text that names it
// in messages, the anonymous file holding its bytes and the name that file
// is opened by.
struct Kept {
    std::string given;
    std::string shown;
    std::FILE* copy = nullptr;
    std::string name;
};
constinit std::vector<Kept> kept;

constexpr const char* kStdinKey = "-";
// The most a kept stream may hold: the largest collectives are a few MB.
constexpr long long kKeptMB = 256;
constexpr long long kKeptMax = kKeptMB << 20;
constexpr std::string_view kGuidance = "MOS GUIDANCE";

// The folder of temporary files: $TMPDIR, else /tmp.
std::string temp_folder() {
    const char* env = std::getenv("TMPDIR");
    return env != nullptr && env[0] != '\0' ? env : P_tmpdir;
}

// A new anonymous file in the folder of temporary files: it has no name on
// disk, so it goes with the process. NULL with errno set.
std::FILE* anonymous_file() {
    const std::string dir = temp_folder();
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, removed at once.
        std::string name = dir + "/zormosXXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "w+");
    if (f == nullptr) {
        const int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}

enum class Copied { whole, too_long, failed };

// Copies the bytes of `in` into `out`, at most kKeptMax of them; whether a
// "MOS GUIDANCE" line was among them in *guidance. On failure errno says
// why.
Copied copy_stream(std::FILE* in, std::FILE* out, bool* guidance) {
    std::vector<char> buf(64 * 1024);
    std::string tail;  // the end of the bytes before, where the words may begin
    long long total = 0;
    *guidance = false;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
        if (total + static_cast<long long>(n) > kKeptMax) return Copied::too_long;
        total += static_cast<long long>(n);
        if (!*guidance) {
            tail.append(buf.data(), n);
            *guidance = tail.find(kGuidance) != std::string::npos;
            tail.erase(0, tail.size() - std::min(tail.size(), kGuidance.size() - 1));
        }
        if (std::fwrite(buf.data(), 1, n, out) != n) return Copied::failed;
    }
    if (std::ferror(in)) {
        errno = EIO;
        return Copied::failed;
    }
    return std::fflush(out) == 0 ? Copied::whole : Copied::failed;
}

// The name a kept copy is opened by: its descriptor under /proc (a new
// open of it starts at the first byte, whatever the copy's own position).
std::string copy_name(std::FILE* copy) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fileno(copy));
    if (access(name, R_OK) != 0) std::snprintf(name, sizeof name, "/dev/fd/%d", fileno(copy));
    return name;
}

// Where a kept stream comes from.
enum class Source { standard_input, file, command };

// Reads the stream `key` (the standard input, the FIFO or device at
// `path`, or the command `path`) into a kept copy; its name, or "" after a
// message.
std::string keep(const std::string& key, Source source, const char* path, const char* shown) {
    for (const Kept& k : kept)
        if (k.given == key) return k.name;
    errno = 0;
    std::FILE* in = source == Source::standard_input ? stdin
                    : source == Source::command      ? FILE_open_command(path, "r")
                                                     : FILE_open(path, "r");
    // A FIFO that no program writes to is told by the opener.
    if (in == nullptr && errno == ETIMEDOUT) return "";
    if (in == nullptr) {
        MESS_print(M_ERROR, "%s cannot be read: %s\n", shown,
                   errno != 0 ? std::strerror(errno) : "the command does not start");
        return "";
    }
    std::FILE* copy = anonymous_file();
    const bool made = copy != nullptr;
    if (!made)
        MESS_print(M_ERROR, "%s: no copy can be made in %s: %s\n", shown, temp_folder().c_str(), std::strerror(errno));
    bool guidance = false;
    const Copied copied = made ? copy_stream(in, copy, &guidance) : Copied::failed;
    const int e = errno;
    // A command whose output was not read to its end ends when it writes
    // again; its status then says nothing about the bulletin.
    int status = 0;
    if (source == Source::command)
        status = FILE_close_command(in);
    else if (in != stdin)
        std::fclose(in);
    if (copied != Copied::whole) {
        if (made) std::fclose(copy);  // the copy, never named, goes with it
        if (copied == Copied::too_long)
            MESS_print(M_ERROR, "%s did not end within %lld MB%s; no bulletin is that long\n", shown, kKeptMB,
                       guidance ? "" : " and holds no \"MOS GUIDANCE\" line");
        else if (made)
            MESS_print(M_ERROR, "%s cannot be read: %s\n", shown, std::strerror(e));
        return "";
    }
    if (status != 0)
        MESS_print(M_WARN, "%s: the command ended with status %d; what it wrote is read\n", shown, status);
    kept.push_back({key, shown, copy, copy_name(copy)});
    return kept.back().name;
}

bool put(char* use, const std::string& name) {
    if (name.empty() || name.size() >= FILE_NAME_LEN) return false;
    zor_strlcpy(use, name.c_str(), FILE_NAME_LEN);
    return true;
}

void MOS_input_reset_module() {
    for (Kept& k : kept)
        if (k.copy != nullptr) std::fclose(k.copy);
    kept.clear();
}

}  // namespace

const char* MOS_input_shown(const char* name) {
    if (name == nullptr) return "";
    if (FILE_is_stdio(name)) return "the standard input";
    for (const Kept& k : kept)
        if (k.name == name) return k.shown.c_str();
    return name;
}

int MOS_input_file(const char* name, char* use) {
    if (name == nullptr || use == nullptr) return 0;
    const char* shown = MOS_input_shown(name);
    if (FILE_is_stdio(name)) return put(use, keep(kStdinKey, Source::standard_input, nullptr, shown)) ? 1 : 0;
    // The bulletin named on the command line may be a command's output. A
    // file of that very name (one the file prompt found) is that file, read
    // under a name the file opener takes.
    if (name[0] == '|' && !FILE_exist(name)) return put(use, keep(name, Source::command, name, shown)) ? 1 : 0;
    const std::string file = name[0] == '|' ? std::string("./") + name : std::string(name);

    char path[FILE_NAME_LEN];
    if (FILE_add_user_path(file.c_str(), path) != 0) {
        MESS_print(M_ERROR, "File name too long: %s\n", name);
        return 0;
    }
    struct stat sb;
    if (stat(path, &sb) != 0) {
        MESS_print(M_ERROR, "%s: %s\n", name, errno == ENOENT ? "no such file" : std::strerror(errno));
        return 0;
    }
    if (S_ISDIR(sb.st_mode)) {
        MESS_print(M_ERROR, "%s is a directory, not a bulletin file\n", name);
        return 0;
    }
    if (S_ISFIFO(sb.st_mode) || S_ISCHR(sb.st_mode) || S_ISSOCK(sb.st_mode))
        return put(use, keep(path, Source::file, path, shown)) ? 1 : 0;
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        MESS_print(M_ERROR, "%s cannot be read: %s\n", name, std::strerror(errno));
        return 0;
    }
    std::fclose(f);
    return put(use, file) ? 1 : 0;
}

ZOR_RESET_REGISTER(308, MOS_input_reset_module)

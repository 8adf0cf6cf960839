// File paths, tests and opening. Every file of the system is named and opened
// here: directory joining, "~" expansion, standard-stream names, pipes,
// creation of missing parent directories, file tests, file kinds by magic
// and the decision about an output file that already exists.
#include "foundation/files.h"
#include "foundation/files_internal.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/system.h"

namespace {

int shared = 1;

// Longest name a 160-byte buffer holds.
constexpr size_t NAME_MAX_LEN = FILE_NAME_LEN - 1;

bool copy_name(char* out, const std::string& s) {
    if (s.size() > NAME_MAX_LEN) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// Home directory of the named user (empty name: the real user); false when
// there is no password entry.
bool home_dir(const std::string& user, std::string& home) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size < 1024) size = 16384;
    std::vector<char> buf(static_cast<size_t>(size));
    struct passwd pw;
    struct passwd* result = nullptr;
    int rc;
    if (user.empty())
        rc = getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result);
    else
        rc = getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &result);
    if (rc != 0 || result == nullptr || pw.pw_dir == nullptr) return false;
    home = pw.pw_dir;
    return true;
}

// "~" expansion into a std::string (no length limit).
std::string expand_user(const char* file) {
    std::string name = file != nullptr ? file : "";
    if (name.empty() || name[0] != '~') return name;
    size_t slash = name.find('/');
    std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string home;
    if (!home_dir(user, home)) return name;
    if (slash == std::string::npos) return home;
    return home + name.substr(slash);
}

// Expanded name for the tests; false when it would not fit a file name.
bool expanded(const char* file, std::string& out) {
    out = expand_user(file);
    return out.size() <= NAME_MAX_LEN;
}

bool stat_file(const char* file, struct stat* st) {
    std::string name;
    if (file == nullptr || !expanded(file, name)) return false;
    return stat(name.c_str(), st) == 0;
}

}  // namespace

void FILE_reset_module() { shared = 1; }

int FILE_fullpath(const char* filename) {
    if (filename == nullptr) return 0;
    return (filename[0] == '/' || filename[0] == '.' || filename[0] == '~') ? 1 : 0;
}

int FILE_is_stdio(const char* file) {
    if (file == nullptr) return 0;
    if (file[0] == '\0') return 1;
    if (std::strcmp(file, "-") == 0) return 1;
    std::string low;
    for (const char* p = file; *p; ++p) low += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return (low == "std" || low == "stdn") ? 1 : 0;
}

int FILE_add_path_delim(char* path) {
    if (path == nullptr) return 0;
    size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = '\0';
    }
    return 0;
}

char* FILE_add_path(const char* path, const char* file, char* filename) {
    if (filename == nullptr) return nullptr;
    std::string f = file != nullptr ? file : "";
    std::string result;
    if (FILE_is_stdio(f.c_str()) || FILE_fullpath(f.c_str())) {
        result = f;
    } else {
        result = path != nullptr ? path : "";
        if (!result.empty() && result.back() != '/') result += '/';
        result += f;
    }
    if (!copy_name(filename, result)) {
        MESS_print(M_WARN, "File name too long (more than %d characters): %s\n", static_cast<int>(NAME_MAX_LEN),
                   result.c_str());
        return nullptr;
    }
    return filename;
}

int FILE_add_user_path(const char* file, char* filename) {
    if (filename == nullptr) return -1;
    std::string result = expand_user(file);
    if (!copy_name(filename, result)) {
        MESS_print(M_WARN, "File name too long (more than %d characters): %s\n", static_cast<int>(NAME_MAX_LEN),
                   result.c_str());
        return -1;
    }
    return 0;
}

int FILE_exist(const char* file) {
    if (file == nullptr) return 0;
    std::string name;
    if (!expanded(file, name)) return 0;
    if (FILE_is_stdio(name.c_str())) return 1;
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? 1 : 0;
}

int FILE_is_dir(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && S_ISDIR(st.st_mode)) ? 1 : 0;
}

int FILE_is_file(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && S_ISREG(st.st_mode)) ? 1 : 0;
}

int FILE_is_fifo(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && S_ISFIFO(st.st_mode)) ? 1 : 0;
}

int FILE_is_device(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) ? 1 : 0;
}

long FILE_size(const char* file) {
    struct stat st;
    return stat_file(file, &st) ? static_cast<long>(st.st_size) : -1L;
}

long FILE_modtime(const char* file) {
    struct stat st;
    return stat_file(file, &st) ? static_cast<long>(st.st_mtime) : -1L;
}

int FILE_delete(const char* file) {
    std::string name;
    if (file == nullptr || !expanded(file, name)) return -1;
    return unlink(name.c_str());
}

int FILE_make_dir(const char* dir, int flag) {
    if (dir == nullptr) return 0;
    // Work on a copy: the caller's text may be a literal.
    std::string d = dir;
    for (char& c : d)
        if (c == '\\') c = '/';

    size_t last = d.rfind('/');
    if (last != std::string::npos && last > 0) {
        std::string parent = d.substr(0, last);
        if (FILE_exist(parent.c_str())) return 1;
    }

    // Split at '/': inner empty fields kept, trailing separators dropped.
    std::vector<std::string> fields;
    {
        std::string t = d;
        while (!t.empty() && t.back() == '/') t.pop_back();
        if (!t.empty()) {
            size_t start = 0;
            for (;;) {
                size_t pos = t.find('/', start);
                if (pos == std::string::npos) {
                    fields.push_back(t.substr(start));
                    break;
                }
                fields.push_back(t.substr(start, pos - start));
                start = pos + 1;
            }
        }
    }

    long n = static_cast<long>(fields.size()) - flag;
    std::string path;
    for (long i = 0; i < n; ++i) {
        const std::string& f = fields[static_cast<size_t>(i)];
        if (f.empty()) {
            if (path.empty() || path.back() != '/') path += '/';
            continue;
        }
        path += f;
        path += '/';
        mkdir(path.c_str(), 0755);  // an existing directory is fine
    }
    return 0;
}

int ZOR_share(int mode) {
    shared = mode;
    return 0;
}

FILE* FILE_open(const char* file, const char* access) {
    if (file == nullptr || access == nullptr) return nullptr;
    if (FILE_is_stdio(file)) return access[0] == 'r' ? stdin : stdout;
    if (file[0] == '|') {
        // A pipe is read or written as text: the stream call knows only "r"
        // and "w", so a binary or append letter becomes plain writing.
        const char* mode = access[0] == 'r' ? "r" : "w";
        return popen(file + 1, mode);
    }

    char name[FILE_NAME_LEN];
    if (FILE_add_user_path(file, name) != 0) return nullptr;
    if (access[0] == 'w' || access[0] == 'a') {
        for (char* p = name; *p; ++p)
            if (*p == '\\') *p = '/';
        FILE_make_dir(name, 1);
    }
    return std::fopen(name, access);
}

FILE* FILE_open_data(const char* file, const char* access) {
    if (file != nullptr && file[0] == '|') {
        MESS_print(M_ERROR, "A file named in data is never run as a command: %s\n", file);
        return nullptr;
    }
    return FILE_open(file, access);
}

int FILE_type(const char* filename) {
    // Standard streams are not examined: reading them would consume input.
    if (filename == nullptr || FILE_is_stdio(filename)) return -1;

    std::string name = filename;
    FILE* f = FILE_open(name.c_str(), "r");
    if (f == nullptr) {
        // A raw station file spec may name a field after a '-' in its base
        // name ("grid.dat-500"); try the file without it.
        size_t base = name.rfind('/');
        size_t dash = name.rfind('-');
        if (dash == std::string::npos || (base != std::string::npos && dash < base)) return -1;
        name.resize(dash);
        f = FILE_open(name.c_str(), "r");
        if (f == nullptr) return -1;
    }
    char head[10];
    size_t n = std::fread(head, 1, sizeof(head), f);
    if (name[0] == '|')
        pclose(f);
    else
        std::fclose(f);

    struct Magic {
        const char* text;
        size_t len;
        int kind;
    };
    static const Magic magics[] = {{"ZORSFC", 6, FILE_KIND_SFC},  {"ZORUPA", 6, FILE_KIND_UPA},
                                   {"ZORRAW", 6, FILE_KIND_RAW},  {"ZORGRID", 7, FILE_KIND_GRID},
                                   {"ZORMETA", 7, FILE_KIND_META}, {"ZORIMG", 6, FILE_KIND_IMG}};
    for (const Magic& m : magics) {
        // Only bytes actually read are compared: a file shorter than the
        // magic cannot carry it.
        if (n >= m.len && std::memcmp(head, m.text, m.len) == 0) return m.kind;
    }
    return -1;
}

int FILE_overwrite(const char* filename, int flag) {
    if (filename == nullptr) return 0;
    if (FILE_is_stdio(filename) || !FILE_exist(filename)) return 1;
    int policy = FLAG_get(FL_file_param);
    if (policy > 0) return policy;
    if (FLAG_batch()) return 3;

    char prompt[FILE_NAME_LEN + 64];
    char answer[16] = "";
    if (flag == 2) {
        std::snprintf(prompt, sizeof(prompt), "%s: exists overwrite (Y,N,Use,Over,App): ", filename);
        ZOR_prompts(prompt, answer, 9);
        switch (answer[0]) {
            case 'Y': case 'y': case 'O': case 'o': return 1;
            case 'A': case 'a': return 2;
            default: return 3;
        }
    }
    if (flag == 1) {
        std::snprintf(prompt, sizeof(prompt), "%s: exists overwrite (Y,N,Use,Over): ", filename);
        ZOR_prompts(prompt, answer, 9);
        switch (answer[0]) {
            case 'Y': case 'y': case 'O': case 'o': return 1;
            default: return 3;
        }
    }
    return 0;
}

ZOR_RESET_REGISTER(105, FILE_reset_module)

// Output files: a file written through the output opener under every way
// its run can end, named every way a user names an output.
//
// Input: a byte choosing the name, a byte choosing the access ("w", "wb",
// "a"), a byte choosing how the run ends, then the bytes written.
//   name: 0 a new file; 1 a file that holds something; 2 a link to it;
//     3 a link to a file not there yet (relative, into a folder); 4 a link
//     to that link; 5 a file that holds something in a folder the run may
//     not write; 6 a file that another output of the run writes already;
//     7 the standard output, on a full device.
//   end: 0 closed whole; 1 closed as incomplete; 2 the run failed on its
//     input; 3 to 11 a signal that ends the process by default (in a
//     child process): INT, TERM, HUP, QUIT, PIPE, XFSZ, USR1, USR2, ALRM.
// Oracles: the file the name leads to holds either what it held before or
// the new content whole (the new content exactly when the output was
// closed whole); no temporary file is left; a link stays a link; where no
// file can be made beside the output, or another output of the run writes
// the file, the output is refused and the file is not touched; a standard
// output that cannot take what was written is told as a failure.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/files.h"
#include "foundation/files_internal.h"
#include "fuzz/common.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM};
const char kOld[] = "what the file held\n";

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

// The superuser's right to write past a folder's mode, taken (false) or
// given back (true), in the effective set only.
void modes_bind_root(bool bind) {
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &head, data) != 0) return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        const unsigned bit = 1u << (cap % 32);
        if (bind)
            data[cap / 32].effective &= ~bit;
        else
            data[cap / 32].effective |= data[cap / 32].permitted & bit;
    }
    syscall(SYS_capset, &head, data);
}

// A child process of the target itself, where a run is to end by a signal
// or its standard output is to be replaced (the guards, which fail a
// fork of the library's, let this one pass; in the child they are on).
pid_t child() {
    std::fflush(nullptr);
    fz::guards_on(false);
    const pid_t pid = fork();
    fz::guards_on(true);
    return pid;
}

// Waits for the child `pid`; its wait status.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A child process's start: its messages go nowhere, it leaves no core,
// and every ending signal has its default action again, so that the
// output opener sets its handlers as in a program of its own.
void child_start() {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    for (int s : kSignals) std::signal(s, SIG_DFL);
    FILE_reset_module();
}

void standard_output(std::string_view data) {
    const pid_t pid = child();
    if (pid < 0) return;
    if (pid == 0) {
        child_start();
        fz::guards_on(false);  // the full device is the target's own
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0) _exit(0);
        dup2(full, STDOUT_FILENO);
        std::fwrite(data.data(), 1, data.size(), stdout);
        std::fputc('\n', stdout);
        _exit(FILE_check_stdout("outputs", 1) == -1 ? 5 : 0);
    }
    const int status = wait_for(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 5)
        fz::fail("a standard output on a full device was not told as a failure (status %d)", status);
}

void output(int form, const char* access, int end, std::string_view data) {
    fz::InFolder here;
    fs::create_directory("sub");
    fs::create_directory("closed");
    const bool append = access[0] == 'a';
    std::string name = "out.txt", file = "out.txt";
    switch (form) {
        case 1:
            fz::put("out.txt", kOld);
            break;
        case 2:
            fz::put("old.txt", kOld);
            fs::create_symlink("old.txt", "out.txt");
            file = "old.txt";
            break;
        case 3:
            fs::create_symlink("sub/today.txt", "out.txt");
            file = "sub/today.txt";
            break;
        case 4:
            fs::create_symlink("sub/today.txt", "mid.txt");
            fs::create_symlink("mid.txt", "out.txt");
            file = "sub/today.txt";
            break;
        case 5:
            name = file = "closed/out.txt";
            fz::put("closed/out.txt", kOld);
            chmod("closed/out.txt", 0666);
            chmod("closed", 0555);
            break;
        default:
            fz::put("out.txt", kOld);
            break;
    }
    const bool link = form >= 2 && form <= 4;
    const bool was = exists(file);
    const std::string before = slurp(file);
    const std::string after = append ? before + std::string(data) : std::string(data);

    if (end >= 3) {
        const int sig = kSignals[(end - 3) % 9];
        const pid_t pid = child();
        if (pid == 0) {
            child_start();
            if (form == 5) modes_bind_root(true);
            FILE* f = FILE_open_out(name.c_str(), access);
            if (f != nullptr) {
                std::fwrite(data.data(), 1, data.size(), f);
                std::fflush(f);
            }
            raise(sig);
            _exit(99);
        }
        if (pid > 0) {
            const int status = wait_for(pid);
            if (!WIFSIGNALED(status) || WTERMSIG(status) != sig)
                fz::fail("signal %d did not end the run by itself (status %d)", sig, status);
        }
    } else {
        FILE* log = form == 6 ? FILE_open(name.c_str(), "w") : nullptr;
        if (form == 5) modes_bind_root(true);
        FILE* f = FILE_open_out(name.c_str(), access);
        if (form == 5) modes_bind_root(false);
        if (form == 6) {
            if (f != nullptr) fz::fail("a file that another output of the run writes was opened as an output");
            if (log != nullptr) std::fclose(log);
        } else if (form == 5 && !append) {
            if (f != nullptr) fz::fail("an output where no file can be made beside it was opened in place");
        } else if (f == nullptr) {
            fz::fail("the output %s (%s) could not be opened: %s", name.c_str(), access, std::strerror(errno));
        }
        if (f != nullptr) {
            std::fwrite(data.data(), 1, data.size(), f);
            if (end == 2) FILE_input_failed("an input failed");
            const int r = FILE_close_out(f, nullptr, end == 0 ? 1 : 0);
            if ((r == 0) != (end == 0)) fz::fail("the output %s ended %d where its end was %d", name.c_str(), r, end);
            if (r == 0 && slurp(file) != after) fz::fail("the output %s does not hold what was written", name.c_str());
        }
    }
    chmod("closed", 0755);
    if (form != 6) {
        const std::string now = slurp(file);
        if (now != before && now != after) fz::fail("the output %s is cut: neither what it held nor what was written",
                                                    name.c_str());
        if (end != 0 && (now != before || exists(file) != was))
            fz::fail("the output %s (%s) that did not end whole changed what its name held", name.c_str(), access);
    }
    if (link) {
        struct stat st;
        if (lstat("out.txt", &st) != 0 || !S_ISLNK(st.st_mode)) fz::fail("the link out.txt was replaced");
    }
    for (const char* d : {".", "sub", "closed"})
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().filename().string()[0] == '.')
                fz::fail("a temporary file is left: %s", e.path().string().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const int form = in.take() % 8;
    const char* const accesses[] = {"w", "wb", "a"};
    const char* access = accesses[in.take() % 3];
    const int end = in.take() % 12;
    std::string_view bytes = in.text();
    if (bytes.size() > 4096) bytes = bytes.substr(0, 4096);
    if (form == 7)
        standard_output(bytes);
    else
        output(form, access, end, bytes);
    return 0;
}

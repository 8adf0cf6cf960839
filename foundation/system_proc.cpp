// Child processes: programs started in the foreground (waited for) or in
// the background (kept in a small process table), functions run in a child,
// and detaching the program itself into the background.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/start_path.h"
#include "foundation/system.h"
#include "foundation/system_proc_internal.h"
#include "foundation/zstring.h"

extern char** environ;

namespace {

struct proc_item {
    int index;
    char name[ZOR_PROC_NAME_LEN];
    int id;  // process id; -1 marks a free slot
};

constexpr std::array<proc_item, ZOR_MAX_PROC> fresh_table() {
    std::array<proc_item, ZOR_MAX_PROC> t{};
    for (int i = 0; i < ZOR_MAX_PROC; i++) {
        t[i].index = i;
        t[i].name[0] = '\0';
        t[i].id = -1;
    }
    return t;
}

// Standard input and output of started programs; empty: no redirection.
struct Redirection {
    std::string infile;
    std::string outfile;
};

// The programs started in the background and how programs are started.
struct Processes {
    std::array<proc_item, ZOR_MAX_PROC> procs = fresh_table();
    int num_proc = 0;
    Redirection io;
};

ZOR_CONSTINIT Processes pt;

bool valid_slot(int proc) { return proc >= 0 && proc < ZOR_MAX_PROC; }

// In a child: the system error on the standard error, after a prefix
// formatted from what and the arguments (a file name quoted in it escaped
// as every message is).
void child_error(const char* what, ...) __attribute__((format(printf, 1, 2)));
void child_error(const char* what, ...) {
    const int err = errno;
    char prefix[256];
    va_list ap;
    va_start(ap, what);
    std::vsnprintf(prefix, sizeof prefix, what, ap);
    va_end(ap);
    char shown[sizeof prefix * 4];
    MESS_escape(prefix, shown, sizeof shown);
    std::fprintf(stderr, "%s: %s\n", shown, std::strerror(err));
}

// In a child: descriptor target reopened on file; false when it cannot be
// opened.
bool redirect(int target, const std::string& file, int flags) {
    int fd = open(file.c_str(), flags, 0666);
    if (fd < 0) {
        child_error("Redirecting to %s", file.c_str());
        return false;
    }
    if (fd != target) {
        if (dup2(fd, target) < 0) {
            close(fd);
            return false;
        }
        close(fd);
    }
    return true;
}

// Background programs that have ended are reaped and their slots freed.
void reap_table() {
    for (proc_item& p : pt.procs) {
        if (p.id <= 0) continue;
        int status;
        if (waitpid(p.id, &status, WNOHANG) == p.id) ZOR_clr_proc(p.index);
    }
}

// Waits for the child pid; its exit status, or -1 when it ended by a
// signal or could not be waited for. Background programs that ended
// meanwhile are reaped (children the table does not know are left to
// whoever started them, such as an output pipe).
int wait_child(pid_t pid, const char* name) {
    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, 0);
        if (w == pid) break;
        if (w < 0 && errno == EINTR) continue;
        MESS_print(M_ERROR, "Unable to wait for %s: %s\n", name, std::strerror(errno));
        reap_table();
        return -1;
    }
    reap_table();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        MESS_print(M_ERROR, "%s ended by signal %d\n", name, WTERMSIG(status));
        return -1;
    }
    return -1;
}

// Flushes every output stream, so that a child does not write the parent's
// buffered text a second time.
void flush_all() { std::fflush(nullptr); }

[[noreturn]] void run_child(const char* filename, char** argv, char** env, int flag, const Redirection& io) {
    std::signal(SIGINT, SIG_DFL);
    if ((flag & ZOR_RUN_CHDIR) && chdir(filename) != 0) {
        child_error("Changing directory to %s", filename);
        _exit(1);
    }
    if (flag & ZOR_RUN_BACK) {
        if (!redirect(STDIN_FILENO, io.infile.empty() ? std::string("/dev/null") : io.infile, O_RDONLY)) _exit(1);
        if (!io.outfile.empty() && !redirect(STDOUT_FILENO, io.outfile, O_WRONLY | O_CREAT | O_TRUNC))
            _exit(1);
        setpgid(0, 0);
    } else {
        if (!io.infile.empty() && !redirect(STDIN_FILENO, io.infile, O_RDONLY)) _exit(1);
        if (!io.outfile.empty() && !redirect(STDOUT_FILENO, io.outfile, O_WRONLY | O_CREAT | O_TRUNC))
            _exit(1);
    }
    if (env != nullptr) environ = env;
    execvp(filename, argv);
    child_error("Running %s", filename);
    _exit(2);
}

}  // namespace

void ZOR_proc_reset_module() {
    pt = Processes{};
}

int ZOR_add_proc(int pid, const char* name) {
    for (proc_item& p : pt.procs) {
        if (p.id >= 0) continue;
        p.id = pid;
        zor_strlcpy(p.name, name != nullptr ? name : "", ZOR_PROC_NAME_LEN);
        if (p.index >= pt.num_proc) pt.num_proc++;
        return p.index;
    }
    return -1;
}

int ZOR_numproc() { return pt.num_proc; }

int ZOR_proc(int pid) {
    if (pid < 0) return -1;
    for (const proc_item& p : pt.procs)
        if (p.id == pid) return p.index;
    return -1;
}

int ZOR_proc_id(int proc) { return valid_slot(proc) ? pt.procs[proc].id : -1; }

const char* ZOR_proc_name(int proc) { return valid_slot(proc) ? pt.procs[proc].name : ""; }

int ZOR_set_proc(int proc, int value) {
    if (!valid_slot(proc)) return -1;
    pt.procs[proc].id = value;
    return 0;
}

int ZOR_clr_proc(int proc) {
    if (!valid_slot(proc)) return -1;
    pt.procs[proc].id = -1;
    pt.procs[proc].name[0] = '\0';
    return 0;
}

int ZOR_chk_proc(int proc) {
    if (!valid_slot(proc) || pt.procs[proc].id < 0) return 0;
    int id = pt.procs[proc].id;
    // A child of ours that has ended stays visible to signal 0 until it is
    // reaped, so reap it first.
    int status;
    if (id > 0 && waitpid(id, &status, WNOHANG) == id) {
        ZOR_clr_proc(proc);
        return 0;
    }
    if (id > 0 && kill(id, 0) == 0) return 1;
    ZOR_clr_proc(proc);
    return 0;
}

int ZOR_set_infile(const char* name) {
    pt.io.infile = name != nullptr ? name : "";
    return 1;
}

int ZOR_set_outfile(const char* name) {
    pt.io.outfile = name != nullptr ? name : "";
    return 1;
}

int ZOR_run(const char* filename, char** argv, char** env, int flag) {
    bool back = (flag & ZOR_RUN_BACK) != 0;
    if (back && pt.num_proc >= ZOR_MAX_PROC) return 0;
    if (filename == nullptr || filename[0] == '\0' || argv == nullptr) {
        MESS_print(M_ERROR, "ZOR_run: no program to run\n");
        return -1;
    }
    flush_all();
    pid_t pid = fork();
    if (pid < 0) {
        MESS_print(M_ERROR, "Unable to start %s: %s\n", filename, std::strerror(errno));
        return -1;
    }
    if (pid == 0) run_child(filename, argv, env, flag, pt.io);
    if (back) return ZOR_add_proc(pid, argv[0] != nullptr ? argv[0] : filename);
    return wait_child(pid, filename);
}

int ZOR_run_func(int (*func)(int), int arg) {
    if (func == nullptr) return -1;
    flush_all();
    pid_t pid = fork();
    if (pid < 0) {
        MESS_print(M_ERROR, "Unable to start a child process: %s\n", std::strerror(errno));
        return -1;
    }
    if (pid == 0) {
        std::signal(SIGINT, SIG_DFL);
        int status = func(arg);
        flush_all();
        _exit(status);
    }
    return wait_child(pid, "child process");
}

int ZOR_back_proc() {
    flush_all();
    pid_t pid = fork();
    if (pid < 0) {
        // No background process: the plot is still made, in the foreground.
        MESS_print(M_ERROR, "Unable to go into the background: %s\n", std::strerror(errno));
        return 1;
    }
    if (pid > 0) ZOR_exit(0);

    std::signal(SIGINT, SIG_DFL);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return 0;
    for (int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fd != target && dup2(fd, target) < 0) return 0;
    if (fd > STDERR_FILENO) close(fd);
    setpgid(0, 0);
    return 1;
}

ZOR_RESET_REGISTER(112, ZOR_proc_reset_module)

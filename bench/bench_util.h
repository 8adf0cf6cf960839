// What the benchmarks share: the processor both sides of a comparison run
// on; a reference process that runs beside the program and answers one
// request line with one answer line, so that both sides can be timed in
// turn, round after round; the times of the rounds (their minimum and
// median); the table lines "case | ours | reference | ratio | what is
// compared" and the summary lines that bench/run.sh gathers into its
// closing table.
#ifndef ZOR_BENCH_UTIL_H
#define ZOR_BENCH_UTIL_H

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Keeps the process, and every process it starts from here on (its
// reference), to one processor, so that both sides of a comparison, run in
// turn, meet the same load: another program busy on the machine slows
// both alike instead of deciding the ratio. The processor is
// ZOR_BENCH_CPU of the environment (bench/run.sh names the least busy
// one, by bench/cpu.py), else the one the process runs on now. Prints it; returns it, or -1
// (with a message) when the process cannot be held to it.
inline int pin() {
    const char* given = std::getenv("ZOR_BENCH_CPU");
    const int cpu = given != nullptr && *given != '\0' ? std::atoi(given) : sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &one);
    if (cpu < 0 || cpu >= CPU_SETSIZE || sched_setaffinity(0, sizeof one, &one) != 0) {
        std::printf("both sides unpinned: processor %d cannot be kept to\n", cpu);
        return -1;
    }
    std::printf("both sides pinned to processor %d, taken in turn\n", cpu);
    return cpu;
}

// The times of the rounds of one side.
class Times {
public:
    void add(double t) { v_.push_back(t); }
    bool empty() const { return v_.empty(); }
    size_t size() const { return v_.size(); }
    double min() const { return v_.empty() ? 0 : *std::min_element(v_.begin(), v_.end()); }
    // The middle time; of an even number of rounds the mean of the two.
    double median() const {
        if (v_.empty()) return 0;
        std::vector<double> s = v_;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }

private:
    std::vector<double> v_;
};

// A reference program on the other end of two pipes.
class Reference {
public:
    // Starts argv[0] with the arguments; false when it cannot be started.
    bool start(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0) return false;
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Slow settings of OpenBLAS on some processors are left out, as
        // the reference is measured for speed.
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; e++)
            if (std::strncmp(*e, "OPENBLAS_CORETYPE=", 18) != 0 && std::strncmp(*e, "OPENBLAS_L2_SIZE=", 17) != 0)
                env.push_back(*e);
        env.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        if (rc != 0) {
            close(in[1]);
            close(out[0]);
            pid_ = -1;
            return false;
        }
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        return to_ != nullptr && from_ != nullptr;
    }
    // Sends one line and reads the answer's line; empty when none came.
    std::string ask(const std::string& line) {
        if (to_ == nullptr || from_ == nullptr) return "";
        std::fprintf(to_, "%s\n", line.c_str());
        std::fflush(to_);
        std::string answer;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, from_) != nullptr) {
            answer += buf;
            if (!answer.empty() && answer.back() == '\n') break;
        }
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }
    // Closes the pipes and waits; true when the reference ended well.
    bool finish() {
        if (to_ != nullptr) std::fclose(to_);
        if (from_ != nullptr) std::fclose(from_);
        to_ = from_ = nullptr;
        if (pid_ <= 0) return false;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~Reference() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            finish();
        }
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// Runs argv[0] with the arguments to its end, its output going where
// ours goes; true when it ends with status 0.
inline bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// "min UNIT (median M)" of the rounds, each time times `scale`.
inline std::string min_median(const Times& t, double scale, const char* unit) {
    return format("%.4g %s (median %.4g)", t.min() * scale, unit, t.median() * scale);
}

// One table line "case | ours | reference | ratio | what is compared" of
// two sides timed in turn: each side's minimum and median (times `scale`,
// in `unit`), the ratio of the minimums (ours over the reference, below 1
// ours is faster) and that of the medians.
inline void row(const std::string& name, const Times& ours, const Times& ref, double scale, const char* unit,
                const std::string& what) {
    const double r = ref.min() > 0 ? ours.min() / ref.min() : 0, rm = ref.median() > 0 ? ours.median() / ref.median() : 0;
    std::printf("%s | %s | %s | %.3g (median %.3g) | %s\n", name.c_str(), min_median(ours, scale, unit).c_str(),
                min_median(ref, scale, unit).c_str(), r, rm, what.c_str());
}

inline void header() { std::printf("case | ours | reference | ratio | what is compared\n"); }

// One line of the closing table, picked up by bench/run.sh:
// "summary: case | ours | reference or floor | ratio | target | met".
inline void summary(const std::string& name, const std::string& ours, const std::string& ref, double ratio,
                    const std::string& target, bool met) {
    std::printf("summary: %s | %s | %s | %.3g | %s | %s\n", name.c_str(), ours.c_str(), ref.c_str(), ratio,
                target.c_str(), met ? "yes" : "no");
}

}  // namespace bench

#endif

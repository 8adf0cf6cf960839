// The text readers on the worst input a file can give them, beside an
// ordinary bulletin of the same size: the 2,000-station GFS MOS
// collective of the MOS plot benchmark (tools/make_sample_mos.py from
// etc/mos.cty). The worst inputs are as many bytes of one repeated byte
// (carriage returns, line feeds, CR LF pairs, spaces), each ending in a
// short line without a line end, and one line of as many letters without
// an end. Each goes through the shared line readers, fgetline and
// TextLines (foundation/tools.h), and through the bulletin reader
// (MOS_open and MOS_read to the end of the file). Each reader and input
// is timed in a process of its own, several rounds, on the same processor
// as all the others and in turn with them; one that takes longer than
// kCapSeconds in all is stopped there. Prints ns per byte (minimum and
// median) of each input beside the ordinary bulletin's through the same
// reader, with the lines the reader gave; the summary takes the slowest
// ratio of all (target: within 3 x the ordinary bulletin per byte).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bulletins/mos_read.h"
#include "driver/zor_init.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/tools.h"

namespace {

constexpr int kRounds = 7;
constexpr double kCapSeconds = 5;
constexpr double kTarget = 3;

// One reader: the lines it gives of the file, -1 when it cannot open it.
struct Reader {
    const char* name;
    long (*read)(const char* file);
};

long by_fgetline(const char* file) {
    FILE* f = std::fopen(file, "r");
    if (f == nullptr) return -1;
    char line[161];
    long n = 0;
    while (fgetline(f, line) >= 0) n++;
    std::fclose(f);
    return n;
}

long by_text_lines(const char* file) {
    FILE* f = std::fopen(file, "r");
    if (f == nullptr) return -1;
    long n = 0;
    {
        TextLines lines(f);
        std::string line;
        while (lines.next(line)) n++;
    }
    std::fclose(f);
    return n;
}

// The bulletin reader: the stations it decodes (the lines it reads are
// not told outside it).
long by_mos_read(const char* file) {
    FLAG_set(FL_in_kind, MOS_GFS);
    FILE_set_filename(file);
    const int ind = MOS_open(nullptr);
    if (ind < 0) return -1;
    MOS_report rep;
    long n = 0;
    for (int statnum = 0; MOS_read(ind, &rep, 26, &statnum) == 0; statnum++) n++;
    MOS_close(ind);
    return n;
}

const Reader kReaders[] = {
    {"fgetline", by_fgetline},
    {"TextLines", by_text_lines},
    {"MOS_read", by_mos_read},
};

// One input: its name and file.
struct Input {
    std::string name, file;
};

// What the process of one reader on one input told: what it counted and
// the seconds of its rounds; `stopped` when it ran past the cap.
struct Outcome {
    long count = -1;
    bench::Times times;
    bool stopped = false;
};

// Runs kRounds of the reader on the file in a child process, which tells
// its count and then each round's seconds on a pipe; stops it after
// kCapSeconds.
Outcome measure(const Reader& reader, const std::string& file) {
    Outcome out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return out;
    }
    if (pid == 0) {
        close(fds[0]);
        FILE* to = fdopen(fds[1], "w");
        const long count = reader.read(file.c_str());
        std::fprintf(to, "count %ld\n", count);
        std::fflush(to);
        for (int r = 0; count >= 0 && r < kRounds; r++) {
            const auto t0 = bench::Clock::now();
            reader.read(file.c_str());
            std::fprintf(to, "%.9f\n", bench::seconds_since(t0));
            std::fflush(to);
        }
        _exit(0);
    }
    close(fds[1]);
    const auto t0 = bench::Clock::now();
    std::string got;
    for (;;) {
        const double left = kCapSeconds - bench::seconds_since(t0);
        if (left <= 0) {
            out.stopped = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char buf[256];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    if (out.stopped) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    size_t at = 0;
    for (size_t end; (end = got.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = got.substr(at, end - at);
        if (line.rfind("count ", 0) == 0)
            out.count = std::atol(line.c_str() + 6);
        else
            out.times.add(std::atof(line.c_str()));
    }
    return out;
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// The text of `unit` repeated to n - 3 bytes and a last line "END"
// without a line end.
std::string repeated(const std::string& unit, size_t n) {
    std::string s;
    s.reserve(n);
    while (s.size() + unit.size() <= n - 3) s += unit;
    return s + "END";
}

}  // namespace

int main() {
    ZOR_init();
    MESS_set(0, M_ERROR);
    char tmpl[] = "/tmp/zor_text_read_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string dir = tmpl;
    const std::string ordinary = dir + "/2000.mos";
    const std::string cty = ZOR_SOURCE_DIR "/etc/mos.cty";
    if (access(cty.c_str(), R_OK) != 0 ||
        !bench::run({"/usr/bin/python3", ZOR_SOURCE_DIR "/tools/make_sample_mos.py", "-cty", cty, "-n", "2000",
                     ordinary})) {
        std::printf("text readers: not measured: no 2,000-station collective from %s (run scripts/setup.sh)\n",
                    cty.c_str());
        std::printf("summary: text worst case | not measured | - | - | <= %g x the ordinary bulletin per byte | no\n",
                    kTarget);
        std::system(("rm -rf " + dir).c_str());
        return 1;
    }
    FILE* f = std::fopen(ordinary.c_str(), "rb");
    if (f == nullptr || std::fseek(f, 0, SEEK_END) != 0) return 1;
    const long size = std::ftell(f);
    std::fclose(f);
    if (size < 16) return 1;
    const size_t n = static_cast<size_t>(size);
    const double mb = static_cast<double>(n) / 1e6;
    std::vector<Input> inputs = {
        {bench::format("%.2f MB of CR", mb), repeated("\r", n)},
        {bench::format("%.2f MB of LF", mb), repeated("\n", n)},
        {bench::format("%.2f MB of CR LF pairs", mb), repeated("\r\n", n)},
        {bench::format("%.2f MB of spaces", mb), repeated(" ", n)},
        {bench::format("one line of %.2f MB without an end", mb), std::string(n, 'x')},
    };
    for (size_t k = 0; k < inputs.size(); k++) {
        const std::string path = dir + "/worst" + std::to_string(k) + ".txt";
        if (!write_file(path, inputs[k].file)) return 1;
        inputs[k].file = path;
    }
    if (bench::pin() < 0) return 1;

    std::printf("Text readers: ns per byte, %d rounds of each reader and input in turn, each stopped after %g s;"
                " the ordinary bulletin of 2,000 stations (%.2f MB)\n",
                kRounds, kCapSeconds, mb);
    bench::header();
    int status = 0;
    double worst = -1;
    std::string worst_ours, worst_ref;
    const double per = 1e9 / static_cast<double>(n);
    for (const Reader& reader : kReaders) {
        const Outcome base = measure(reader, ordinary);
        if (base.times.empty() || base.stopped) {
            std::printf("%s, ordinary bulletin | failed or stopped | - | - | not timed\n", reader.name);
            status = 1;
            continue;
        }
        const char* counted = reader.read == by_mos_read ? "stations" : "lines";
        std::printf("%s, ordinary bulletin | %s | - | - | %ld %s\n", reader.name,
                    bench::min_median(base.times, per, "ns/byte").c_str(), base.count, counted);
        for (const Input& in : inputs) {
            const Outcome o = measure(reader, in.file);
            const std::string name = bench::format("%s, %s", reader.name, in.name.c_str());
            const std::string ref = "ordinary bulletin " + bench::min_median(base.times, per, "ns/byte");
            double ratio;
            std::string ours;
            if (o.times.empty()) {
                // Not one round within the cap: at least the cap's time.
                ratio = kCapSeconds / base.times.min();
                ours = bench::format("over %g s: stopped", kCapSeconds);
                std::printf("%s | %s | %s | > %.3g | not one round in %g s\n", name.c_str(), ours.c_str(), ref.c_str(),
                            ratio, kCapSeconds);
            } else {
                ratio = o.times.min() / base.times.min();
                ours = bench::min_median(o.times, per, "ns/byte");
                bench::row(name, o.times, base.times, per, "ns/byte",
                           bench::format("the same reader on the ordinary bulletin; %ld %s%s", o.count, counted,
                                         o.stopped ? bench::format("; stopped after %zu rounds in %g s",
                                                                   o.times.size(), kCapSeconds)
                                                         .c_str()
                                                   : ""));
            }
            if (ratio > worst) {
                worst = ratio;
                worst_ours = ours + " (" + name + ")";
                worst_ref = ref + " (" + reader.name + ")";
            }
        }
    }
    if (worst < 0)
        bench::summary("text worst case", "not measured", "-", 0,
                       bench::format("<= %g x the ordinary bulletin per byte", kTarget), false);
    else
        bench::summary("text worst case", worst_ours, worst_ref, worst,
                       bench::format("<= %g x the ordinary bulletin per byte", kTarget), worst <= kTarget);
    if (std::system(("rm -rf " + dir).c_str()) != 0) status = 1;
    return status;
}

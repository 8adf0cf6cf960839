// A small loop-window peer for tests: keeps a map of resource names to
// values and answers the requests "query res NAME", "set res NAME VALUE" and
// "quit" through the server calls of the messaging module.
//
// Usage: loop_peer WINDOW OFFSET queue|sock [-mute] [name=value ...]
// Prints "ready" once the window exists ("busy" and status 2 when the key or
// port is taken) and serves until SIGTERM or SIGINT, or for at most two
// minutes; the queue is removed on the way out. With -mute it hands out
// connection numbers but never answers a request.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include <unistd.h>

#include "driver/zor_init.h"
#include "foundation/zmqueue.h"
#include "tool_usage.h"

namespace {

volatile sig_atomic_t stop = 0;

void on_signal(int) { stop = 1; }

std::string word(const std::string& s, size_t& pos) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    size_t start = pos;
    while (pos < s.size() && s[pos] != ' ') ++pos;
    return s.substr(start, pos - start);
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    const char* usage = "usage: loop_peer WINDOW OFFSET queue|sock [-mute] [name=value ...]\n";
    for (int i = 1; i < argc; i++)
        if (tool::asks_help(argv[i])) return tool::usage(usage, true);
    if (argc < 4) return tool::usage(usage, false, 1);
    int window = std::atoi(argv[1]);
    MQ_offset(std::atoi(argv[2]));
    MQ_settype(std::strcmp(argv[3], "sock") == 0 ? 1 : 0);
    bool mute = false;
    std::map<std::string, std::string> values;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "-mute") == 0) {
            mute = true;
            continue;
        }
        if (tool::option_word(argv[i])) return tool::usage(usage, false, 1);
        const char* eq = std::strchr(argv[i], '=');
        if (eq != nullptr) values[std::string(argv[i], static_cast<size_t>(eq - argv[i]))] = eq + 1;
    }

    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGPIPE, SIG_IGN);

    int id = MQ_create(window);
    if (id < 0) {
        std::printf("busy\n");
        std::fflush(stdout);
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    time_t end = std::time(nullptr) + 120;
    char item[MQ_TEXT_MAX];
    while (!stop && std::time(nullptr) < end) {
        int conn = -1;
        int st = MQ_sget(id, &conn, item);
        if (st != 1) {
            if (st <= 0) usleep(5000);
            continue;
        }
        if (mute) continue;
        std::string req = item;
        size_t pos = 0;
        std::string w1 = word(req, pos);
        if (w1 == "quit") {
            MQ_sput(id, conn, -1, "%s", "");
            continue;
        }
        std::string w2 = word(req, pos);
        std::string name = word(req, pos);
        if (w1 == "query" && w2 == "res") {
            auto it = values.find(name);
            if (it != values.end())
                MQ_sput(id, conn, 0, "%s\n", it->second.c_str());
            else
                MQ_sput(id, conn, 0, "%s", "!");
            MQ_sput(id, conn, 1, "%s", "");
        } else if (w1 == "set" && w2 == "res") {
            while (pos < req.size() && req[pos] == ' ') ++pos;
            values[name] = req.substr(pos);
            MQ_sput(id, conn, 1, "%s", "");
        } else {
            MQ_sput(id, conn, 0, "!unknown request: %s", req.c_str());
            MQ_sput(id, conn, 1, "%s", "");
        }
    }
    MQ_del(id);
    return 0;
}

// Loop-window messaging: the client against our own peer over message
// queues and TCP, message framing on both transports, the connection table
// and the time-outs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/reset_internal.h"
#include "foundation/zmqueue.h"
#include "foundation/mqueue_internal.h"
#include "foundation/resrc.h"
#include "tests/common/test_util.h"

namespace {

constexpr int WINDOW = 7;

// Key and port offsets differ between test processes and attempts, so runs
// in parallel do not meet on one queue or port.
int offset_for(int attempt) { return 20000 + ((getpid() * 37 + attempt * 1009) % 1500) * 20; }

// The peer program, serving one window until stopped.
class Peer {
  public:
    ~Peer() { stop(); }
    bool start(int type, const std::vector<std::string>& extra) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            offset = offset_for(attempt);
            std::vector<std::string> args = {ZOR_BINARY_DIR "/tests/loop_peer", std::to_string(WINDOW),
                                             std::to_string(offset), type == 1 ? "sock" : "queue"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::string line;
            pid_ = zor_test::start_reading_line(args, &line);
            if (line == "ready") return true;
            stop();
        }
        return false;
    }
    void stop() { zor_test::stop_child(&pid_); }
    int offset = 0;

  private:
    pid_t pid_ = -1;
};

// A listening TCP socket of the test's own on 127.0.0.1.
struct RawServer {
    ~RawServer() {
        if (conn >= 0) close(conn);
        if (fd >= 0) close(fd);
    }
    bool listen_on(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        struct sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 5) != 0) {
            close(fd);
            fd = -1;
            return false;
        }
        return true;
    }
    // Listens on WINDOW plus a free offset; sets the module's offset.
    bool start() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            int off = offset_for(attempt);
            if (listen_on(WINDOW + off)) {
                MQ_offset(off);
                return true;
            }
        }
        return false;
    }
    std::string read_bytes(size_t n) {
        std::string out;
        char buf[256];
        while (out.size() < n) {
            struct pollfd pfd = {conn, POLLIN, 0};
            if (poll(&pfd, 1, 5000) <= 0) break;
            ssize_t r = recv(conn, buf, std::min(sizeof(buf), n - out.size()), 0);
            if (r <= 0) break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }
    int fd = -1;
    int conn = -1;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class LoopWindow : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_EQ(access(ZOR_BINARY_DIR "/tests/loop_peer", X_OK), 0)
            << "the loop_peer tool is not built in " ZOR_BINARY_DIR "/tests";
        ZOR_reset_all();
        // A peer that answers does so at once; the time-out only ends a
        // test that went wrong (tests of the time-out set their own).
        MQ_timeout(30);
    }
    void TearDown() override { ZOR_reset_all(); }
    // Starts the peer and opens its window as a client.
    int open_peer(const std::vector<std::string>& extra) {
        if (!peer_.start(GetParam(), extra)) return -100;
        MQ_settype(GetParam());
        MQ_offset(peer_.offset);
        return MQ_open(WINDOW);
    }
    // One complete reply: the status-0 lines, then the ending status.
    static std::vector<std::string> reply(int q, int conn, int* end_status) {
        std::vector<std::string> lines;
        char item[MQ_TEXT_MAX];
        int st;
        while ((st = MQ_get(q, conn, item)) == 0) lines.emplace_back(item);
        *end_status = st;
        return lines;
    }
    Peer peer_;
};

TEST_P(LoopWindow, QuerySetAndQuit) {
    int q = open_peer({"time=12Z", "level=850"});
    ASSERT_GE(q, 0);
    int conn = MQ_connect(q);
    ASSERT_EQ(conn, 3);  // slot 1 is the first one handed out

    int end = 0;
    ASSERT_GT(MQ_put(q, conn, "query res %s", "time"), -1);
    EXPECT_EQ(reply(q, conn, &end), std::vector<std::string>{"12Z\n"});
    EXPECT_EQ(end, 1);

    MQ_put(q, conn, "query res %s", "missing");
    EXPECT_EQ(reply(q, conn, &end), std::vector<std::string>{"!"});
    EXPECT_EQ(end, 1);

    MQ_put(q, conn, "set res %s %s", "level", "500 mb");
    EXPECT_TRUE(reply(q, conn, &end).empty());
    EXPECT_EQ(end, 1);
    MQ_put(q, conn, "query res %s", "level");
    EXPECT_EQ(reply(q, conn, &end), std::vector<std::string>{"500 mb\n"});

    // A '%' in a value is sent as it stands.
    MQ_put(q, conn, "set res %s %s", "label", "50%");
    reply(q, conn, &end);
    MQ_put(q, conn, "query res %s", "label");
    EXPECT_EQ(reply(q, conn, &end), std::vector<std::string>{"50%\n"});

    MQ_put(q, conn, "quit");
    reply(q, conn, &end);
    EXPECT_EQ(end, -1);  // the window closed the connection
    EXPECT_EQ(MQ_connect(q), 3);  // and its number is free again
}

TEST_P(LoopWindow, FullConnectionTableIsRefused) {
    int q = open_peer({});
    ASSERT_GE(q, 0);
    for (int expect = 3; expect <= 21; ++expect) ASSERT_EQ(MQ_connect(q), expect);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(MQ_connect(q), -1);
    EXPECT_LT(seconds_since(t0), 15.0);  // refused, not timed out

    // Another program is refused as quickly: the refused client does not
    // keep the window's one socket client busy.
    EXPECT_EXIT(
        {
            int other = MQ_open(WINDOW);
            std::_Exit(other >= 0 && MQ_connect(other) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    q = MQ_open(WINDOW);
    ASSERT_GE(q, 0);
    int end = 0;
    MQ_put(q, 5, "quit");
    reply(q, 5, &end);
    EXPECT_EQ(MQ_connect(q), 5);
}

TEST_P(LoopWindow, SilentWindowEndsTheProgram) {
    int q = open_peer({"-mute"});
    ASSERT_GE(q, 0);
    MQ_timeout(1);
    int conn = MQ_connect(q);  // the handshake is answered
    ASSERT_EQ(conn, 3);
    EXPECT_EXIT(
        {
            MQ_put(q, conn, "query res %s", "time");
            char item[MQ_TEXT_MAX];
            MQ_get(q, conn, item);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "Queue not responding!!");
}

int timeouts = 0;
void count_timeout(int) { ++timeouts; }

TEST_P(LoopWindow, TimeoutFunctionReplacesTheExit) {
    int q = open_peer({"-mute"});
    ASSERT_GE(q, 0);
    MQ_timeout(1);
    timeouts = 0;
    MQ_timeout_func(count_timeout);
    int conn = MQ_connect(q);
    ASSERT_EQ(conn, 3);
    MQ_put(q, conn, "query res %s", "time");
    char item[MQ_TEXT_MAX] = "stale";
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_LT(MQ_get(q, conn, item), 0);
    double took = seconds_since(t0);
    EXPECT_EQ(timeouts, 1);
    EXPECT_GE(took, 0.5);
    EXPECT_LT(took, 30.0);
    EXPECT_STREQ(item, "");
}

INSTANTIATE_TEST_SUITE_P(Transports, LoopWindow, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "queue" : "socket"; });

class LoopWindowWire : public ::testing::Test {
  protected:
    void SetUp() override { ZOR_reset_all(); }
    void TearDown() override {
        for (int id : queues_) msgctl(id, IPC_RMID, nullptr);
        ZOR_reset_all();
    }
    // A queue with key WINDOW + i plus a free offset (module offset set).
    int make_queues(int count) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            int off = offset_for(attempt);
            std::vector<int> ids;
            for (int i = 0; i < count; ++i) {
                int id = msgget(WINDOW + off + i, IPC_CREAT | IPC_EXCL | 0600);
                if (id < 0) break;
                ids.push_back(id);
            }
            queues_.insert(queues_.end(), ids.begin(), ids.end());
            if (static_cast<int>(ids.size()) == count) {
                MQ_offset(off);
                return ids[0];
            }
            for (int id : ids) msgctl(id, IPC_RMID, nullptr);
        }
        return -1;
    }
    std::vector<int> queues_;
};

TEST_F(LoopWindowWire, QueueMessages) {
    int qid = make_queues(3);
    ASSERT_GE(qid, 0);
    ASSERT_EQ(MQ_open(WINDOW), qid);
    EXPECT_EQ(MQ_find(WINDOW), WINDOW + 3);

    // Requests: type 1, led by '0' plus the connection number, 120 bytes.
    ASSERT_EQ(MQ_put(qid, 12, "hello %d", 5), 0);
    mqueuebuf buf;
    ASSERT_EQ(msgrcv(qid, &buf, sizeof(buf.mtext), 1, IPC_NOWAIT), 120);
    EXPECT_STREQ(buf.mtext, "<hello 5");

    // A text longer than a message is cut, never overflows.
    std::string longtext(300, 'x');
    ASSERT_EQ(MQ_put(qid, 3, "%s", longtext.c_str()), 0);
    ASSERT_EQ(msgrcv(qid, &buf, sizeof(buf.mtext), 1, IPC_NOWAIT), 120);
    EXPECT_EQ(std::string(buf.mtext), std::string("3").append(118, 'x'));

    // Replies come typed by the connection number.
    mqueuebuf reply;
    std::memset(&reply, 0, sizeof(reply));
    reply.mtype = 12;
    std::strcpy(reply.mtext, "-gone");
    ASSERT_EQ(msgsnd(qid, &reply, 120, 0), 0);
    char item[MQ_TEXT_MAX];
    EXPECT_EQ(MQ_get(qid, 12, item), -3);
    EXPECT_STREQ(item, "gone");

    // Clearing drops what waits for one connection only.
    std::strcpy(reply.mtext, "0old");
    msgsnd(qid, &reply, 120, 0);
    reply.mtype = 13;
    msgsnd(qid, &reply, 120, 0);
    EXPECT_EQ(MQ_clear(qid, 12), -1);
    EXPECT_EQ(msgrcv(qid, &buf, sizeof(buf.mtext), 12, IPC_NOWAIT), -1);
    EXPECT_EQ(msgrcv(qid, &buf, sizeof(buf.mtext), 13, IPC_NOWAIT), 120);
}

TEST_F(LoopWindowWire, MissingQueueAndServerArguments) {
    MQ_offset(offset_for(9) + 7);
    int num = 3;
    while (msgget(num + offset_for(9) + 7, 0) >= 0) ++num;
    EXPECT_EQ(MQ_open(num), -1);
    EXPECT_EQ(errno, ENOENT);

    char item[MQ_TEXT_MAX];
    int conn = 0;
    EXPECT_EQ(MQ_create(-1), -2);
    EXPECT_EQ(MQ_sget(-1, &conn, item), -1);
    EXPECT_EQ(MQ_sput(-1, 3, 0, "x"), -1);
    EXPECT_EQ(MQ_sput(0, -1, 0, "x"), -1);
    EXPECT_EQ(MQ_sput(0, 5, 0, "x"), -1);  // connection 5 is not open
}

// Window numbers whose key or port cannot name a window: key 0 would make a
// new private queue (and the client wait for it until the time-out), and a
// port beyond 65535 would be cut to some other port.
TEST_F(LoopWindowWire, WindowNumbersOutsideTheKeyOrPortRange) {
    struct {
        int type, num, offset;
    } cases[] = {{0, 0, 0}, {0, 5, -5}, {1, 0, 0}, {1, 65536, 0}, {1, 60000, 10000}, {1, -3, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.num) + "+" + std::to_string(c.offset));
        MQ_reset_module();
        MQ_settype(c.type);
        MQ_offset(c.offset);
        EXPECT_EQ(MQ_open(c.num), -1);
        EXPECT_EQ(MQ_create(c.num), -1);
    }
    // A socket that was never opened fails at once instead of waiting.
    MQ_reset_module();
    MQ_settype(1);
    MQ_timeout(30);
    char item[MQ_TEXT_MAX];
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_LT(MQ_get(1, 3, item), 0);
    EXPECT_LT(seconds_since(t0), 15.0);  // half the time-out: failed, not timed out
}

TEST_F(LoopWindowWire, QueueServerHandsOutNumbers) {
    int qid = make_queues(1);
    ASSERT_GE(qid, 0);
    // The test plays both sides on one queue: a connection request...
    ASSERT_EQ(MQ_put(qid, -1, "%d", 1000), 0);
    char item[MQ_TEXT_MAX];
    int conn = 0;
    ASSERT_EQ(MQ_sget(qid, &conn, item), 2);
    EXPECT_EQ(conn, 3);
    EXPECT_STREQ(item, "");
    // ...answered on channel 2 with status 2.
    EXPECT_EQ(MQ_get(qid, 2, item), 2);
    EXPECT_STREQ(item, "3");

    ASSERT_EQ(MQ_put(qid, 3, "query res %s", "time"), 0);
    ASSERT_EQ(MQ_sget(qid, &conn, item), 1);
    EXPECT_EQ(conn, 3);
    EXPECT_STREQ(item, "query res time");
    EXPECT_EQ(MQ_sget(qid, &conn, item), -1);  // nothing waiting

    EXPECT_EQ(MQ_sput(qid, 3, -3, "%s", "bye"), 0);
    EXPECT_EQ(MQ_get(qid, 3, item), -3);
    EXPECT_EQ(MQ_sput(qid, 3, 0, "late"), -1);  // closed by the negative status
}

TEST_F(LoopWindowWire, SocketFraming) {
    RawServer srv;
    ASSERT_TRUE(srv.start());
    MQ_settype(1);
    MQ_timeout(30);
    ASSERT_EQ(MQ_open(WINDOW), 1);
    srv.conn = accept(srv.fd, nullptr, nullptr);
    ASSERT_GE(srv.conn, 0);

    // Length byte (lead included), lead, text; no terminating zero.
    ASSERT_EQ(MQ_put(1, 3, "query res %s", "time"), 16);
    EXPECT_EQ(srv.read_bytes(16), std::string("\x0f") + "3query res time");

    // A long text is cut so that the length byte stays within 127.
    std::string longtext(300, 'y');
    ASSERT_EQ(MQ_put(1, 3, "%s", longtext.c_str()), 128);
    std::string frame = srv.read_bytes(128);
    ASSERT_EQ(frame.size(), 128u);
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 127);
    EXPECT_EQ(frame.substr(2), std::string(126, 'y'));

    // A reply arriving in pieces is completed.
    ASSERT_EQ(send(srv.conn, "\x06" "0ab", 4, 0), 4);
    pid_t writer = fork();
    if (writer == 0) {
        usleep(300000);
        send(srv.conn, "cde", 3, 0);
        _exit(0);
    }
    char item[MQ_TEXT_MAX];
    EXPECT_EQ(MQ_get(1, 3, item), 0);
    EXPECT_STREQ(item, "abcde");
    zor_test::finish_child(writer);

    // The other side closing ends the wait with a failure.
    close(srv.conn);
    srv.conn = -1;
    EXPECT_LT(MQ_get(1, 3, item), 0);
}

TEST_F(LoopWindowWire, ParametersChooseSocketAndTimeout) {
    RawServer srv;
    ASSERT_TRUE(srv.start());
    RES_put("parameter", "TO=1,qtype=SOCK");
    MQ_params();
    ASSERT_EQ(MQ_open(WINDOW), 1);  // a queue open would find nothing
    // The window accepts but never answers the handshake: the time-out of
    // one second ends the program.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EXIT(MQ_connect(1), ::testing::ExitedWithCode(7), "Queue not responding!!");
    EXPECT_LT(seconds_since(t0), 30.0);
    RES_put("parameter", "");
}

// Setting every module back to its start takes back the queue's own alarm
// only, never a timer the process set for itself (a watchdog, a test's
// limit).
TEST(LoopWindowAlarm, ResetKeepsTheProcesssOwnTimer) {
    alarm(100);
    ZOR_reset_all();
    EXPECT_GT(alarm(0), 0u);
    MQ_enable_alarm();
    ZOR_reset_all();
    EXPECT_EQ(alarm(0), 0u);
}

}  // namespace

// Loop-window messaging. A client (open, connect, put, get, clear) queries
// and sets resources in a running loop window; the server side (create,
// sget, sput, del) is the window's role. Messages travel on a System V
// message queue (requests type 1, replies typed by connection number, the
// handshake on type 2) or on a TCP connection to 127.0.0.1, where each
// message is a length byte followed by the lead character and the text.
// Every wait for the other side is bounded by the time-out.
#include "foundation/zmqueue.h"
#include "foundation/mqueue_internal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

namespace {

constexpr int CONN_NUM = 25;
constexpr int CONN_USED = 20;
constexpr size_t QUEUE_BYTES = 120;

// The link to the loop windows: its kind and settings, the message queue
// or the sockets it uses, and the connections held.
struct Link {
    int type = 0;      // 0 message queue, 1 TCP socket
    int offset = 0;    // added to the window number
    int timeout = 20;  // seconds
    MQ_func to_func = nullptr;
    int msgqid = -1;
    int conn[CONN_NUM] = {};
    int sock1 = -1;
    int sock2 = -1;
};

Link lk;

volatile sig_atomic_t alarm_fired = 0;
// Whether the queue's own alarm is set: only that one is taken back, never
// a timer the process set for itself.
bool alarm_armed = false;

void alarm_handler(int sig) {
    alarm_fired = 1;
    if (lk.to_func != nullptr)
        lk.to_func(sig);
    else
        MQ_intrp(sig);
}

void install_handler() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = alarm_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocked send or receive is interrupted
    sigaction(SIGALRM, &sa, nullptr);
}

// Formats a request or reply text and cuts it to what one message carries.
std::string format_text(const char* format, va_list ap, size_t max) {
    char buf[1024];
    std::vsnprintf(buf, sizeof(buf), format ? format : "", ap);
    std::string s = buf;
    if (s.size() > max) {
        MESS_print(M_WARN, "Loop window message cut to %d characters: %s\n", static_cast<int>(max), s.c_str());
        s.resize(max);
    }
    return s;
}

size_t text_limit() { return lk.type == 1 ? MQ_SOCK_TEXT : MQ_QUEUE_TEXT; }

// Waits until fd is readable. A time-out runs the time-out action; false
// when it returns (or on error).
bool wait_readable(int fd) {
    for (;;) {
        if (alarm_fired) return false;
        struct pollfd pfd = {fd, POLLIN, 0};
        int rc = poll(&pfd, 1, 100);
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
    }
}

// Reads exactly n bytes, completing short reads; each wait is bounded by
// the armed alarm. Returns n, 0 when the other side closed, -1 on error or
// time-out.
ssize_t read_full(int fd, unsigned char* buf, size_t n) {
    if (fd < 0) return -1;  // nothing open: no point waiting for the time-out
    size_t got = 0;
    while (got < n) {
        if (!wait_readable(fd)) return -1;
        ssize_t r = recv(fd, buf + got, n - got, 0);
        if (r == 0) return 0;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return -1;
        }
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(n);
}

// One framed message on a socket: length byte, lead, text. Returns the bytes
// sent or -1.
int sock_send(int fd, char lead, const std::string& text) {
    if (fd < 0) return -1;
    std::string frame;
    frame += static_cast<char>(text.size() + 1);
    frame += lead;
    frame += text;
    size_t sent = 0;
    while (sent < frame.size()) {
        ssize_t w = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR && !alarm_fired) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                struct pollfd pfd = {fd, POLLOUT, 0};
                poll(&pfd, 1, 100);
                if (alarm_fired) return -1;
                continue;
            }
            return -1;
        }
        sent += static_cast<size_t>(w);
    }
    return static_cast<int>(sent);
}

// Reads one framed message; lead and text returned. 1 done, 0 closed, -1
// failure.
int sock_recv(int fd, char& lead, std::string& text) {
    unsigned char len = 0;
    ssize_t r = read_full(fd, &len, 1);
    if (r <= 0) return static_cast<int>(r);
    if (len == 0) return -1;
    unsigned char buf[256];
    r = read_full(fd, buf, len);
    if (r <= 0) return static_cast<int>(r);
    lead = static_cast<char>(buf[0]);
    text.assign(reinterpret_cast<char*>(buf + 1), len - 1);
    return 1;
}

int queue_send(int qid, long mtype, char lead, const std::string& text) {
    mqueuebuf buf;
    std::memset(&buf, 0, sizeof(buf));
    buf.mtype = mtype;
    buf.mtext[0] = lead;
    std::memcpy(buf.mtext + 1, text.c_str(), text.size() + 1);
    MQ_enable_alarm();
    int rc = msgsnd(qid, &buf, QUEUE_BYTES, 0);
    MQ_disable_alarm();
    return rc;
}

void copy_item(char* item, const std::string& text) {
    if (item == nullptr) return;
    size_t n = text.size() < MQ_TEXT_MAX - 1 ? text.size() : MQ_TEXT_MAX - 1;
    std::memcpy(item, text.data(), n);
    item[n] = '\0';
}

void close_sock(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Queue key of window num: false for key 0, which the system reserves for
// private queues (msgget would create a new, unreachable queue instead of
// finding the window's), and for keys beyond the key range.
bool queue_key(int num, key_t* key) {
    long long k = static_cast<long long>(num) + lk.offset;
    if (k == IPC_PRIVATE || k < INT32_MIN || k > INT32_MAX) return false;
    *key = static_cast<key_t>(k);
    return true;
}

// TCP port of window num: false outside 1 to 65535, where a cut number
// would reach some other port.
bool sock_port(int num, uint16_t* port) {
    long long p = static_cast<long long>(num) + lk.offset;
    if (p < 1 || p > 65535) return false;
    *port = static_cast<uint16_t>(p);
    return true;
}

}  // namespace

void MQ_reset_module() {
    MQ_disable_alarm();
    close_sock(lk.sock1);
    close_sock(lk.sock2);
    lk = Link{};
    alarm_fired = 0;
}

// ---- settings ----

int MQ_timeout(int val) {
    if (val < 1) {
        MESS_print(M_WARN, "Loop window time-out must be at least 1 second: %d ignored\n", val);
        return -1;
    }
    lk.timeout = val;
    return 0;
}

int MQ_timeout_func(MQ_func func) {
    lk.to_func = func;
    return 0;
}

int MQ_offset(int ind) {
    lk.offset = ind;
    return 0;
}

int MQ_settype(int ind) {
    lk.type = ind;
    return 0;
}

int MQ_params() {
    const char* param = RES_get("parameter");
    if (param == nullptr) return 0;
    int argc = 0;
    char** argv = nullptr;
    parse_string(param, ',', &argc, &argv);
    for (int i = 0; i < argc; ++i) {
        const char* item = argv[i];
        if (item == nullptr) continue;
        if (strnicmp(item, "to", 2) == 0) {
            if (std::strlen(item) > 3) MQ_timeout(std::atoi(item + 3));
        } else if (stricmp(item, "qtype=sock") == 0) {
            lk.type = 1;
        } else if (stricmp(item, "qtype=mqueue") == 0) {
            lk.type = 0;
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

int MQ_enable_alarm() {
    alarm_fired = 0;
    install_handler();
    alarm(static_cast<unsigned>(lk.timeout));
    alarm_armed = true;
    return 0;
}

int MQ_disable_alarm() {
    if (alarm_armed) alarm(0);
    alarm_armed = false;
    return 0;
}

void MQ_intrp(int) {
    MESS_print(M_WARN, "Queue not responding!!\n");
    ZOR_exit(7);
}

// ---- client ----

int MQ_open(int num) {
    if (lk.type == 1) {
        close_sock(lk.sock1);
        uint16_t port = 0;
        if (!sock_port(num, &port)) {
            errno = ECONNREFUSED;
            return -1;
        }
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        struct sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        MESS_print(M_DEBUG_D, "Opened socket\n");
        if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) < 0) {
            close(fd);
            return -1;
        }
        MESS_print(M_DEBUG_D, "Connected to socket\n");
        lk.sock1 = fd;
        return 1;
    }
    install_handler();
    key_t key = 0;
    if (!queue_key(num, &key)) {
        errno = ENOENT;
        return -1;
    }
    int id = msgget(key, 0);
    if (id < 0) return errno == ENOENT ? -1 : 0;
    lk.msgqid = id;
    return id;
}

int MQ_connect(int qid) {
    MQ_clear(qid, 2);
    if (MQ_put(qid, -1, "%d", static_cast<int>(getuid())) < 0) return -1;
    char item[MQ_TEXT_MAX] = "";
    int status = MQ_get(qid, 2, item);
    int num = -1;
    if (status == 2) {
        num = std::atoi(item);
        if (num < 2) num = -1;
        if (num > 0) MQ_clear(qid, num);
    }
    MQ_disable_alarm();
    // A refused client lets go of the socket: the window serves one socket
    // client at a time and would otherwise keep every later client waiting.
    if (num < 0 && lk.type == 1) close_sock(lk.sock1);
    return num;
}

int MQ_put(int qid, int conn_id, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = format_text(format, ap, text_limit());
    va_end(ap);
    char lead = static_cast<char>('0' + conn_id);
    if (lk.type == 1) {
        MESS_print(M_DEBUG_D, "PUT:%d:%s\n", conn_id, text.c_str());
        MQ_enable_alarm();
        int rc = sock_send(lk.sock1, lead, text);
        MQ_disable_alarm();
        return rc;
    }
    MESS_print(M_DEBUG_D, "PUT:%d:%s\n", conn_id, text.c_str());
    int rc = queue_send(qid, 1, lead, text);
    MESS_print(M_DEBUG_D, "Send: %d %d %d => %s\n", qid, 1, rc, text.c_str());
    return rc;
}

int MQ_get(int qid, int conn_id, char* item) {
    if (item != nullptr) item[0] = '\0';
    if (lk.type == 1) {
        char lead = 0;
        std::string text;
        MQ_enable_alarm();
        int rc = sock_recv(lk.sock1, lead, text);
        MQ_disable_alarm();
        if (rc <= 0) return -1;
        copy_item(item, text);
        MESS_print(M_DEBUG_D, "GET:%s\n", text.c_str());
        return lead - '0';
    }
    mqueuebuf buf;
    MQ_enable_alarm();
    ssize_t rc = -1;
    int tries = 1;
    for (;; ++tries) {
        rc = msgrcv(qid, &buf, QUEUE_BYTES, conn_id, IPC_NOWAIT | MSG_NOERROR);
        if (rc >= 0) break;
        if (errno != ENOMSG && errno != EINTR) break;
        if (alarm_fired) break;
        if (tries >= 200)
            ZOR_sleep(1.0f);
        else if (tries >= 2)
            ZOR_sleep(0.1f);
    }
    MQ_disable_alarm();
    MESS_print(M_DEBUG_D, "GET-MSG:%d %d %d %d\n", qid, conn_id, static_cast<int>(rc), tries);
    if (rc < 1) return -1;
    buf.mtext[QUEUE_BYTES - 1] = '\0';
    std::string text = buf.mtext + 1;
    copy_item(item, text);
    MESS_print(M_DEBUG_D, "Received: %d %d %d => %s\n", qid, conn_id, static_cast<int>(rc), text.c_str());
    return buf.mtext[0] - '0';
}

int MQ_clear(int qid, int index) {
    if (lk.type == 1) return 0;
    mqueuebuf buf;
    while (msgrcv(qid, &buf, QUEUE_BYTES, index, IPC_NOWAIT | MSG_NOERROR) >= 0) {
    }
    return -1;
}

// ---- server ----

int MQ_create(int num) {
    if (num == -1) return -2;
    if (lk.type == 1) {
        close_sock(lk.sock1);
        close_sock(lk.sock2);
        uint16_t port = 0;
        if (!sock_port(num, &port)) return -1;
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        struct sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) < 0) {
            close(fd);
            return -1;
        }
        MESS_print(M_DEBUG_D, "Socket bind on port: %d - %d\n", static_cast<int>(port), fd);
        if (listen(fd, 100) < 0) {
            close(fd);
            return -1;
        }
        MESS_print(M_DEBUG_D, "Socket listen...: %d\n", fd);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        lk.sock1 = fd;
        return 1;
    }
    key_t key = 0;
    if (!queue_key(num, &key)) return -1;
    int id = msgget(key, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0) return -1;
    lk.msgqid = id;
    return id;
}

int MQ_sget(int qid, int* conn_id, char* item) {
    if (qid < 0) return -1;
    if (item != nullptr) item[0] = '\0';
    char lead = 0;
    std::string text;
    if (lk.type == 1) {
        if (lk.sock2 < 0) {
            struct sockaddr_in from;
            socklen_t flen = sizeof(from);
            int fd = accept(lk.sock1, reinterpret_cast<struct sockaddr*>(&from), &flen);
            if (fd < 0) {
                // No client waiting is not a failure of the server.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
                MESS_print(M_DEBUG_D, "Accept failed\n");
                std::perror("accept");
                return -1;
            }
            MESS_print(M_DEBUG_D, "Connection made from %X on port %d\n", ntohl(from.sin_addr.s_addr),
                       ntohs(from.sin_port));
            lk.sock2 = fd;
        }
        struct pollfd pfd = {lk.sock2, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) return 0;
        MQ_enable_alarm();
        int rc = sock_recv(lk.sock2, lead, text);
        MQ_disable_alarm();
        if (rc == 0) MESS_print(M_DEBUG_D, "Client disconnect\n");
        if (rc <= 0) {
            close_sock(lk.sock2);
            return -1;
        }
        MESS_print(M_DEBUG_D, "SGET:%s\n", text.c_str());
    } else {
        mqueuebuf buf;
        ssize_t rc = msgrcv(qid, &buf, QUEUE_BYTES, 1, IPC_NOWAIT | MSG_NOERROR);
        if (rc < 1) return -1;
        buf.mtext[QUEUE_BYTES - 1] = '\0';
        lead = buf.mtext[0];
        text = buf.mtext + 1;
        MESS_print(M_DEBUG_D, "GET:%s\n", text.c_str());
    }

    if (lead == '/') {
        // Connection request: hand out the number of the first free slot on
        // channel 2, or refuse at once so the client need not wait.
        int slot = -1;
        for (int i = 1; i < CONN_USED; ++i) {
            if (!lk.conn[i]) {
                slot = i;
                break;
            }
        }
        lk.conn[0] = 1;
        if (slot > 0) {
            MQ_sput(qid, 2, 2, "%d", slot + 2);
            lk.conn[slot] = 1;
            if (conn_id != nullptr) *conn_id = slot + 2;
        } else {
            MQ_sput(qid, 2, -1, "%s", "");
            if (conn_id != nullptr) *conn_id = -1;
        }
        lk.conn[0] = 0;
        return 2;
    }
    if (conn_id != nullptr) *conn_id = lead - '0';
    copy_item(item, text);
    return 1;
}

int MQ_sput(int qid, int conn_id, int flag, const char* format, ...) {
    if (qid < 0 || conn_id < 0) return -1;
    int slot = conn_id - 2;
    if (slot < 0 || slot >= CONN_USED || !lk.conn[slot]) return -1;
    va_list ap;
    va_start(ap, format);
    std::string text = format_text(format, ap, text_limit());
    va_end(ap);
    if (flag < 0) lk.conn[slot] = 0;
    char lead = static_cast<char>('0' + flag);
    if (lk.type == 1) {
        MESS_print(M_DEBUG_D, "SPUT:%d:%s:", conn_id, text.c_str());
        MQ_enable_alarm();
        int rc = sock_send(lk.sock2, lead, text);
        MQ_disable_alarm();
        return rc;
    }
    int rc = queue_send(qid, conn_id, lead, text);
    MESS_print(M_DEBUG_D, "Send: %d %d %d => %s\n", qid, conn_id, rc, text.c_str());
    return rc;
}

int MQ_del(int qid) {
    if (lk.type == 1) {
        close_sock(lk.sock2);
        close_sock(lk.sock1);
        return 0;
    }
    if (qid >= 0) {
        struct msqid_ds msctl;
        msgctl(qid, IPC_RMID, &msctl);
    }
    return 0;
}

int MQ_find(int ind) {
    for (int i = ind; i < ind + 50; ++i) {
        if (MQ_open(i) == -1) return i;
    }
    return -1;
}

ZOR_RESET_REGISTER(113, MQ_reset_module)

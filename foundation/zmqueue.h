// Loop-window messaging: short text messages between a program and a loop
// window over System V message queues (default) or TCP on 127.0.0.1.
#ifndef ZOR_MQUEUE_H
#define ZOR_MQUEUE_H

// Text of a message: lead character, at most 118 characters and the zero on
// a queue (120 bytes sent), at most 126 characters on a socket. Buffers that
// receive a text (MQ_get, MQ_sget) hold MQ_TEXT_MAX bytes.
#define MQ_QUEUE_TEXT 118
#define MQ_SOCK_TEXT 126
#define MQ_TEXT_MAX 128

struct mqueuebuf {
    long mtype;  // 64-bit on the supported platforms
    char mtext[120];
};

typedef void (*MQ_func)(int);

// Client.
int MQ_open(int num);
int MQ_connect(int msgqid);
int MQ_put(int msgqid, int conn_id, const char* format, ...) __attribute__((format(printf, 3, 4)));
int MQ_get(int msgqid, int conn_id, char* item);
int MQ_clear(int msgqid, int index);

// Server.
int MQ_create(int num);
int MQ_sget(int msgqid, int* conn_id, char* item);
int MQ_sput(int msgqid, int conn_id, int flag, const char* format, ...) __attribute__((format(printf, 4, 5)));
int MQ_del(int msgqid);
int MQ_find(int ind);

// Settings.
int MQ_params();
int MQ_timeout(int val);
int MQ_timeout_func(MQ_func func);
int MQ_offset(int ind);
int MQ_settype(int ind);
int MQ_enable_alarm();
int MQ_disable_alarm();
// Default time-out action: "Queue not responding!!" and exit status 7.
void MQ_intrp(int sig = 0);

#endif

// The output stream of a file device (PostScript, HP-GL/2, metafile): a
// file, or a command's standard input for a name beginning with '|'.
#ifndef ZOR_GKS_DEVOUT_H
#define ZOR_GKS_DEVOUT_H

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/files.h"

namespace zor_gks {

class DevOut {
public:
    // Opens "|command" for writing. A command that ends early must not end
    // the program: SIGPIPE is ignored while the pipe is open, and the write
    // error is reported when the output is closed.
    FILE* open_pipe(const char* filename) {
        old_sigpipe_ = std::signal(SIGPIPE, SIG_IGN);
        errno = 0;
        FILE* fp = FILE_open_command(filename, "w");
        note(fp);
        pipe_ = fp != nullptr;
        if (fp == nullptr) {
            std::signal(SIGPIPE, old_sigpipe_);
            old_sigpipe_ = nullptr;
        }
        return fp;
    }

    // Opens a file for writing, or for appending with `append` (a command
    // is never appended to); NULL with the reason in why().
    FILE* open_file(const char* filename, bool append) {
        if (append && filename[0] == '|') {
            why_ = "a command cannot be appended to";
            return nullptr;
        }
        errno = 0;
        FILE* fp = FILE_open(filename, append ? "a" : "w");
        note(fp);
        return fp;
    }

    // Why the last open failed.
    const char* why() const { return why_.c_str(); }

    // Closes `output` and sets it to null; true when everything written
    // reached the file or the command, and the command ended well.
    // Otherwise the message names the output and the reason, a file made
    // by the open is removed (FILE_close_out) and the run ends with a
    // failure status. Standard output is flushed, not closed.
    bool close(FILE*& output) {
        bool ok = FILE_close_out(output, "gclose_ws", 1) == 0;
        if (pipe_) {
            std::signal(SIGPIPE, old_sigpipe_ != nullptr ? old_sigpipe_ : SIG_DFL);
            old_sigpipe_ = nullptr;
        }
        output = nullptr;
        pipe_ = false;
        return ok;
    }

private:
    void note(FILE* fp) {
        if (fp != nullptr)
            why_.clear();
        else
            why_ = errno != 0 ? std::strerror(errno) : "the name cannot be opened";
    }

    std::string why_;                      // why the last open failed
    bool pipe_ = false;                    // the output is a command's standard input
    void (*old_sigpipe_)(int) = nullptr;  // the handler while a pipe is open
};

}  // namespace zor_gks

#endif

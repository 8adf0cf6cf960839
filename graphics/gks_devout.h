// The output stream of a file device (PostScript, HP-GL/2, metafile): a
// file, or a command's standard input for a name beginning with '|'.
#ifndef ZOR_GKS_DEVOUT_H
#define ZOR_GKS_DEVOUT_H

#include <sys/wait.h>

#include <csignal>
#include <cstdio>

#include "foundation/files.h"

namespace zor_gks {

class DevOut {
public:
    // Opens "|command" for writing. A command that ends early must not end
    // the program: SIGPIPE is ignored while the pipe is open, and the write
    // error is reported when the output is closed.
    FILE* open_pipe(const char* filename) {
        old_sigpipe_ = std::signal(SIGPIPE, SIG_IGN);
        FILE* fp = FILE_open(filename, "w");
        pipe_ = fp != nullptr;
        if (fp == nullptr) {
            std::signal(SIGPIPE, old_sigpipe_);
            old_sigpipe_ = nullptr;
        }
        return fp;
    }

    // Closes `output` without writing and sets it to null; true when
    // everything written reached the file or the command, and the command
    // ended well. Standard output is flushed, not closed.
    bool close(FILE*& output) {
        bool ok = std::ferror(output) == 0;
        if (pipe_) {
            int st = pclose(output);
            if (st == -1 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) ok = false;
            std::signal(SIGPIPE, old_sigpipe_ != nullptr ? old_sigpipe_ : SIG_DFL);
            old_sigpipe_ = nullptr;
        } else if (output == stdout) {
            if (std::fflush(output) != 0) ok = false;
        } else if (std::fclose(output) != 0) {
            ok = false;
        }
        output = nullptr;
        pipe_ = false;
        return ok;
    }

private:
    bool pipe_ = false;                    // the output is a command's standard input
    void (*old_sigpipe_)(int) = nullptr;  // the handler while a pipe is open
};

}  // namespace zor_gks

#endif

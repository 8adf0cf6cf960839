// The output stream of a file device (PostScript, HP-GL/2, metafile): a
// file, or a command's standard input for a name beginning with '|'.
#ifndef ZOR_GKS_DEVOUT_H
#define ZOR_GKS_DEVOUT_H

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files.h"

namespace zor_gks {

class DevOut {
public:
    DevOut() = default;
    DevOut(const DevOut&) = delete;
    DevOut& operator=(const DevOut&) = delete;
    ~DevOut() { forget(); }

    // Opens "|command" for writing. A command that ends early must not end
    // the program: SIGPIPE is ignored while the pipe is open, and the write
    // error is reported when the output is closed.
    FILE* open_pipe(const char* filename) {
        old_sigpipe_ = std::signal(SIGPIPE, SIG_IGN);
        errno = 0;
        FILE* fp = FILE_open_command(filename, "w");
        note(fp);
        track(fp);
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
        FILE* fp = FILE_open_out(filename, append ? "a" : "w");
        note(fp);
        track(fp);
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
        forget();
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
    // The outputs still open. A program that ends while one is open (the
    // input ended at a prompt in the middle of a plot, "exit" typed there)
    // leaves no cut page behind: the output is ended as incomplete, which
    // removes a file it made and cuts one it appended to back to its size.
    static std::vector<DevOut*>& open_outputs() {
        static std::vector<DevOut*> outputs;
        return outputs;
    }
    static void abandon_open_outputs() {
        std::vector<DevOut*> left;
        left.swap(open_outputs());
        for (DevOut* d : left) {
            FILE* f = d->open_;
            d->open_ = nullptr;
            if (f != nullptr) FILE_close_out(f, "gclose_ws", 0);
        }
    }
    void track(FILE* fp) {
        if (fp == nullptr) return;
        // The list is made before the handler is registered, so that it
        // outlives the handler's run at exit.
        open_outputs();
        static const bool registered = std::atexit(abandon_open_outputs) == 0;
        (void)registered;
        forget();
        open_ = fp;
        open_outputs().push_back(this);
    }
    void forget() {
        open_ = nullptr;
        auto& outputs = open_outputs();
        outputs.erase(std::remove(outputs.begin(), outputs.end(), this), outputs.end());
    }

    void note(FILE* fp) {
        if (fp != nullptr)
            why_.clear();
        else
            why_ = errno != 0 ? FILE_why(errno) : "the name cannot be opened";
    }

    FILE* open_ = nullptr;                 // the output while it is open
    std::string why_;                      // why the last open failed
    bool pipe_ = false;                    // the output is a command's standard input
    void (*old_sigpipe_)(int) = nullptr;  // the handler while a pipe is open
};

}  // namespace zor_gks

#endif

// Owns a window that another process draws into, the way a loop-window
// program does: makes a window and a pixmap of its size, writes the window
// id "+W:D:WxH:0" into the window-id file "veradid.N" of a directory,
// and answers client messages: request 2 (new frame) by showing the title
// extra "+" and then the plain title again, request 9 (quit) by printing
// "quit" and ending.
//
//   win_owner display dir N [-silent] [-size WxH]
//
// It prints "ready W D" once the file is written, "frame" for every
// request 2 and "quit" at the end. With -silent it shows "+" for a new
// frame and never takes it back. Exposures copy the pixmap onto the window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* usage = "usage: win_owner display dir N [-silent] [-size WxH]\n";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    if (argc < 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    bool silent = false;
    unsigned int width = 640, height = 512;
    for (int i = 4; i < argc; i++) {
        if (std::strcmp(argv[i], "-silent") == 0) {
            silent = true;
        } else if (std::strcmp(argv[i], "-size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2) return 2;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    Display* dpy = XOpenDisplay(argv[1]);
    if (dpy == nullptr) {
        std::fprintf(stderr, "win_owner: cannot open display %s\n", argv[1]);
        return 1;
    }
    int scr = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, scr), 0, 0, width, height, 0, BlackPixel(dpy, scr),
                                     BlackPixel(dpy, scr));
    XSelectInput(dpy, win, ExposureMask);
    const char* title = "Owner Window";
    XStoreName(dpy, win, title);
    Pixmap pix = XCreatePixmap(dpy, win, width, height, (unsigned)DefaultDepth(dpy, scr));
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    XSetForeground(dpy, gc, BlackPixel(dpy, scr));
    XFillRectangle(dpy, pix, gc, 0, 0, width, height);
    XMapWindow(dpy, win);
    XSync(dpy, False);

    std::string file = std::string(argv[2]) + "/veradid." + argv[3];
    FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "+%lu:%lu:%ux%u:0 owner\n", (unsigned long)win, (unsigned long)pix, width, height);
    std::fclose(f);
    std::printf("ready %lu %lu\n", (unsigned long)win, (unsigned long)pix);
    std::fflush(stdout);

    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == Expose) {
            XCopyArea(dpy, pix, win, gc, 0, 0, width, height, 0, 0);
        } else if (ev.type == ClientMessage && ev.xclient.format == 8) {
            if (ev.xclient.data.b[0] == 2) {
                std::printf("frame\n");
                std::fflush(stdout);
                std::string busy = std::string(title) + " +";
                XStoreName(dpy, win, busy.c_str());
                XSync(dpy, False);
                if (!silent) {
                    usleep(300000);
                    XStoreName(dpy, win, title);
                    XSync(dpy, False);
                }
            } else if (ev.xclient.data.b[0] == 9) {
                std::printf("quit\n");
                std::fflush(stdout);
                XCloseDisplay(dpy);
                return 0;
            }
        }
    }
}

// The X11 library, loaded when the program first talks to an X server (see
// lib_load.h): every function of it the program calls, and the shared
// memory functions of the X extension library used to read a window back.
// Runs that draw only into files, and the option help, start without the X
// libraries. The headers name no arguments: a0, a1, ... are the arguments
// in the order of the header's declaration.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "foundation/lib_load.h"

#ifndef ZOR_X11_SONAME
// Guarded by the #ifndef so that a build can set another name on the command line. The default is
// the runtime name with its ABI number; the plain libX11.so is usually a link that comes only with
// development packages.
#define ZOR_X11_SONAME "libX11.so.6"
#endif
#ifndef ZOR_XEXT_SONAME
#define ZOR_XEXT_SONAME "libXext.so.6"
#endif

namespace {

// Must name every function forwarded through x11 below, each spelled exactly as the library
// exports it. The null entry ends the list and has to stay last, as no count is passed along with
// the array. To add an Xlib function, add its name here and its forwarder below.
const char* const kX11Names[] = {
    "XAllocColor", "XAllocColorCells", "XBell", "XChangeGC", "XCheckIfEvent", "XCheckTypedWindowEvent",
    "XClearWindow", "XCloseDisplay", "XCopyArea", "XCreateBitmapFromData", "XCreateColormap", "XCreateFontCursor",
    "XCreateGC", "XCreatePixmap", "XCreatePixmapFromBitmapData", "XCreateWindow", "XDefineCursor", "XDestroyWindow",
    "XDisplayName", "XDrawLine", "XDrawLines", "XDrawPoint", "XDrawRectangle", "XDrawString", "XFetchName",
    "XFillPolygon", "XFillRectangle", "XFlush", "XFree", "XFreeColormap", "XFreeColors", "XFreeCursor", "XFreeFont",
    "XFreeGC", "XFreePixmap", "XGetDefault", "XGetErrorDatabaseText", "XGetErrorText", "XGetGeometry", "XGetImage",
    "XGetWindowAttributes", "XInitImage", "XInstallColormap", "XLoadQueryFont", "XLookupString", "XMapWindow", "XNextEvent",
    "XOpenDisplay", "XParseColor", "XParseGeometry", "XPending", "XPutBackEvent", "XPutImage", "XQueryColor",
    "XQueryColors", "XQueryPointer", "XResizeWindow", "XSendEvent", "XSetBackground", "XSetClassHint",
    "XSetClipMask", "XSetClipOrigin", "XSetClipRectangles", "XSetDashes", "XSetErrorHandler", "XSetFillStyle",
    "XSetFont", "XSetForeground", "XSetFunction", "XSetIOErrorHandler", "XSetIconName", "XSetLineAttributes",
    "XSetStandardProperties", "XSetStipple", "XSetWMHints", "XSetWindowColormap", "XStoreColor", "XStoreColors", "XStoreName",
    "XSync", "XTextWidth", "XUnmapWindow", nullptr};

// The same kind of list for xext, also ended by a null entry. These functions live in libXext, not
// in libX11, so a name put in the wrong list would be looked up in the wrong library.
const char* const kXextNames[] = {
    "XShmQueryExtension", "XShmCreateImage", "XShmAttach", "XShmGetImage", "XShmDetach", nullptr};

// ZOR_X11_LIB and ZOR_XEXT_LIB name other library files to load (the tests
// use them).
zor_lib::Lib x11{"X11", ZOR_X11_SONAME, "ZOR_X11_LIB", kX11Names};
// A Lib of its own, apart from x11, so the two libraries have separate file names and separate
// override variables.
zor_lib::Lib xext{"X extension", ZOR_XEXT_SONAME, "ZOR_XEXT_LIB", kXextNames};

}  // namespace

// The pattern of all the forwarders: the header has already declared the function with C linkage,
// so this definition takes over the symbol the callers link against. Parameter and return types
// must match the header exactly, since C functions cannot be overloaded. Where the header says
// Status or Bool, int is the same type. The macro also supplies the return statement.
int XAllocColor(Display* a0, Colormap a1, XColor* a2) {
    ZOR_LIB_FORWARD(x11, XAllocColor, a0, a1, a2);
}
// a3 receives a4 plane masks and a5 receives a6 pixels, so the caller's arrays need that many
// entries. With a6 = 4 pixels and a4 = 2 planes, 4 * 2^2 = 16 cells are allocated.
int XAllocColorCells(Display* a0, Colormap a1, int a2, unsigned long* a3, unsigned int a4, unsigned long* a5,
                     unsigned int a6) {
    ZOR_LIB_FORWARD(x11, XAllocColorCells, a0, a1, a2, a3, a4, a5, a6);
}
int XBell(Display* a0, int a1) {
    ZOR_LIB_FORWARD(x11, XBell, a0, a1);
}
int XChangeGC(Display* a0, GC a1, unsigned long a2, XGCValues* a3) {
    ZOR_LIB_FORWARD(x11, XChangeGC, a0, a1, a2, a3);
}
// a2 is called by Xlib while it walks the event queue, with a3 passed through unchanged. It must
// not call Xlib functions itself. The call does not wait: zero means that no event matched.
int XCheckIfEvent(Display* a0, XEvent* a1, int (*a2)(Display*, XEvent*, XPointer), XPointer a3) {
    ZOR_LIB_FORWARD(x11, XCheckIfEvent, a0, a1, a2, a3);
}
int XCheckTypedWindowEvent(Display* a0, Window a1, int a2, XEvent* a3) {
    ZOR_LIB_FORWARD(x11, XCheckTypedWindowEvent, a0, a1, a2, a3);
}
int XClearWindow(Display* a0, Window a1) {
    ZOR_LIB_FORWARD(x11, XClearWindow, a0, a1);
}
int XCloseDisplay(Display* a0) {
    ZOR_LIB_FORWARD(x11, XCloseDisplay, a0);
}
// The size sits between the two positions: a4, a5 is the source corner, a6, a7 the width and
// height, a8, a9 the destination corner.
int XCopyArea(Display* a0, Drawable a1, Drawable a2, GC a3, int a4, int a5, unsigned int a6, unsigned int a7, int a8,
              int a9) {
    ZOR_LIB_FORWARD(x11, XCopyArea, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}
Pixmap XCreateBitmapFromData(Display* a0, Drawable a1, const char* a2, unsigned int a3, unsigned int a4) {
    ZOR_LIB_FORWARD(x11, XCreateBitmapFromData, a0, a1, a2, a3, a4);
}
Colormap XCreateColormap(Display* a0, Window a1, Visual* a2, int a3) {
    ZOR_LIB_FORWARD(x11, XCreateColormap, a0, a1, a2, a3);
}
Cursor XCreateFontCursor(Display* a0, unsigned int a1) {
    ZOR_LIB_FORWARD(x11, XCreateFontCursor, a0, a1);
}
// Only the members of a3 whose bits are set in a2 are read; the others may stay uninitialised.
GC XCreateGC(Display* a0, Drawable a1, unsigned long a2, XGCValues* a3) {
    ZOR_LIB_FORWARD(x11, XCreateGC, a0, a1, a2, a3);
}
Pixmap XCreatePixmap(Display* a0, Drawable a1, unsigned int a2, unsigned int a3, unsigned int a4) {
    ZOR_LIB_FORWARD(x11, XCreatePixmap, a0, a1, a2, a3, a4);
}
Pixmap XCreatePixmapFromBitmapData(Display* a0, Drawable a1, char* a2, unsigned int a3, unsigned int a4,
                                   unsigned long a5, unsigned long a6, unsigned int a7) {
    ZOR_LIB_FORWARD(x11, XCreatePixmapFromBitmapData, a0, a1, a2, a3, a4, a5, a6, a7);
}
// The sizes and the border width (a4 to a6) are unsigned, but the depth a7 is a plain int,
// followed by the unsigned class a8. The mask a10 tells which members of a11 are read.
Window XCreateWindow(Display* a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned int a6, int a7,
                     unsigned int a8, Visual* a9, unsigned long a10, XSetWindowAttributes* a11) {
    ZOR_LIB_FORWARD(x11, XCreateWindow, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}
int XDefineCursor(Display* a0, Window a1, Cursor a2) {
    ZOR_LIB_FORWARD(x11, XDefineCursor, a0, a1, a2);
}
int XDestroyWindow(Display* a0, Window a1) {
    ZOR_LIB_FORWARD(x11, XDestroyWindow, a0, a1);
}
// Never null: without the library, the name asked for or the empty name.
char* XDisplayName(const char* a0) {
    // The cast only fits the header's char* return type: the result may be the caller's own
    // constant text or a literal, so it must not be written to or freed. For example, ":1" comes
    // back as the same pointer, and null gives "". The fallback does not look at the DISPLAY
    // variable, as the library does for null.
    ZOR_LIB_FORWARD_OR(x11, const_cast<char*>(a0 != nullptr ? a0 : ""), XDisplayName, a0);
}
int XDrawLine(Display* a0, Drawable a1, GC a2, int a3, int a4, int a5, int a6) {
    ZOR_LIB_FORWARD(x11, XDrawLine, a0, a1, a2, a3, a4, a5, a6);
}
int XDrawLines(Display* a0, Drawable a1, GC a2, XPoint* a3, int a4, int a5) {
    ZOR_LIB_FORWARD(x11, XDrawLines, a0, a1, a2, a3, a4, a5);
}
int XDrawPoint(Display* a0, Drawable a1, GC a2, int a3, int a4) {
    ZOR_LIB_FORWARD(x11, XDrawPoint, a0, a1, a2, a3, a4);
}
// Draws an outline that reaches one pixel further than the filled form: a width of 10 touches 11
// columns here, but 10 in XFillRectangle.
int XDrawRectangle(Display* a0, Drawable a1, GC a2, int a3, int a4, unsigned int a5, unsigned int a6) {
    ZOR_LIB_FORWARD(x11, XDrawRectangle, a0, a1, a2, a3, a4, a5, a6);
}
int XDrawString(Display* a0, Drawable a1, GC a2, int a3, int a4, const char* a5, int a6) {
    ZOR_LIB_FORWARD(x11, XDrawString, a0, a1, a2, a3, a4, a5, a6);
}
// On success the text stored in *a2 belongs to the caller, who releases it with XFree.
int XFetchName(Display* a0, Window a1, char** a2) {
    ZOR_LIB_FORWARD(x11, XFetchName, a0, a1, a2);
}
int XFillPolygon(Display* a0, Drawable a1, GC a2, XPoint* a3, int a4, int a5, int a6) {
    ZOR_LIB_FORWARD(x11, XFillPolygon, a0, a1, a2, a3, a4, a5, a6);
}
int XFillRectangle(Display* a0, Drawable a1, GC a2, int a3, int a4, unsigned int a5, unsigned int a6) {
    ZOR_LIB_FORWARD(x11, XFillRectangle, a0, a1, a2, a3, a4, a5, a6);
}
// Sends the buffered requests without waiting for the server to handle them; XSync is the call
// that waits.
int XFlush(Display* a0) {
    ZOR_LIB_FORWARD(x11, XFlush, a0);
}
int XFree(void* a0) {
    ZOR_LIB_FORWARD(x11, XFree, a0);
}
int XFreeColormap(Display* a0, Colormap a1) {
    ZOR_LIB_FORWARD(x11, XFreeColormap, a0, a1);
}
int XFreeColors(Display* a0, Colormap a1, unsigned long* a2, int a3, unsigned long a4) {
    ZOR_LIB_FORWARD(x11, XFreeColors, a0, a1, a2, a3, a4);
}
int XFreeCursor(Display* a0, Cursor a1) {
    ZOR_LIB_FORWARD(x11, XFreeCursor, a0, a1);
}
int XFreeFont(Display* a0, XFontStruct* a1) {
    ZOR_LIB_FORWARD(x11, XFreeFont, a0, a1);
}
int XFreeGC(Display* a0, GC a1) {
    ZOR_LIB_FORWARD(x11, XFreeGC, a0, a1);
}
int XFreePixmap(Display* a0, Pixmap a1) {
    ZOR_LIB_FORWARD(x11, XFreePixmap, a0, a1);
}
// The returned text belongs to Xlib and must not be freed or changed. Null means that no such
// default is set.
char* XGetDefault(Display* a0, const char* a1, const char* a2) {
    ZOR_LIB_FORWARD(x11, XGetDefault, a0, a1, a2);
}
int XGetErrorDatabaseText(Display* a0, const char* a1, const char* a2, const char* a3, char* a4, int a5) {
    ZOR_LIB_FORWARD(x11, XGetErrorDatabaseText, a0, a1, a2, a3, a4, a5);
}
int XGetErrorText(Display* a0, int a1, char* a2, int a3) {
    ZOR_LIB_FORWARD(x11, XGetErrorText, a0, a1, a2, a3);
}
int XGetGeometry(Display* a0, Drawable a1, Window* a2, int* a3, int* a4, unsigned int* a5, unsigned int* a6,
                 unsigned int* a7, unsigned int* a8) {
    ZOR_LIB_FORWARD(x11, XGetGeometry, a0, a1, a2, a3, a4, a5, a6, a7, a8);
}
// Returns null on failure, so the result needs a test before use.
XImage* XGetImage(Display* a0, Drawable a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned long a6,
                  int a7) {
    ZOR_LIB_FORWARD(x11, XGetImage, a0, a1, a2, a3, a4, a5, a6, a7);
}
int XGetWindowAttributes(Display* a0, Window a1, XWindowAttributes* a2) {
    ZOR_LIB_FORWARD(x11, XGetWindowAttributes, a0, a1, a2);
}
int XInitImage(XImage* a0) {
    ZOR_LIB_FORWARD(x11, XInitImage, a0);
}
int XInstallColormap(Display* a0, Colormap a1) {
    ZOR_LIB_FORWARD(x11, XInstallColormap, a0, a1);
}
XFontStruct* XLoadQueryFont(Display* a0, const char* a1) {
    ZOR_LIB_FORWARD(x11, XLoadQueryFont, a0, a1);
}
// Returns the number of characters put into a1, at most a2. The text is not ended by a zero, so
// the caller has to use the count.
int XLookupString(XKeyEvent* a0, char* a1, int a2, KeySym* a3, XComposeStatus* a4) {
    ZOR_LIB_FORWARD(x11, XLookupString, a0, a1, a2, a3, a4);
}
int XMapWindow(Display* a0, Window a1) {
    ZOR_LIB_FORWARD(x11, XMapWindow, a0, a1);
}
// Blocks until an event arrives; asking XPending first avoids the wait.
int XNextEvent(Display* a0, XEvent* a1) {
    ZOR_LIB_FORWARD(x11, XNextEvent, a0, a1);
}
// Null means no connection, and callers have to test for it before passing the display to any
// other function.
Display* XOpenDisplay(const char* a0) {
    ZOR_LIB_FORWARD(x11, XOpenDisplay, a0);
}
int XParseColor(Display* a0, Colormap a1, const char* a2, XColor* a3) {
    ZOR_LIB_FORWARD(x11, XParseColor, a0, a1, a2, a3);
}
// Returns a bit mask of the values found in the text. The outputs without a bit are left
// untouched, so callers set their defaults beforehand.
int XParseGeometry(const char* a0, int* a1, int* a2, unsigned int* a3, unsigned int* a4) {
    ZOR_LIB_FORWARD(x11, XParseGeometry, a0, a1, a2, a3, a4);
}
int XPending(Display* a0) {
    ZOR_LIB_FORWARD(x11, XPending, a0);
}
int XPutBackEvent(Display* a0, XEvent* a1) {
    ZOR_LIB_FORWARD(x11, XPutBackEvent, a0, a1);
}
int XPutImage(Display* a0, Drawable a1, GC a2, XImage* a3, int a4, int a5, int a6, int a7, unsigned int a8,
              unsigned int a9) {
    ZOR_LIB_FORWARD(x11, XPutImage, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}
int XQueryColor(Display* a0, Colormap a1, XColor* a2) {
    ZOR_LIB_FORWARD(x11, XQueryColor, a0, a1, a2);
}
int XQueryColors(Display* a0, Colormap a1, XColor* a2, int a3) {
    ZOR_LIB_FORWARD(x11, XQueryColors, a0, a1, a2, a3);
}
// Returns zero when the pointer is on another screen than a1; the window-relative position is then
// no real position.
int XQueryPointer(Display* a0, Window a1, Window* a2, Window* a3, int* a4, int* a5, int* a6, int* a7,
                  unsigned int* a8) {
    ZOR_LIB_FORWARD(x11, XQueryPointer, a0, a1, a2, a3, a4, a5, a6, a7, a8);
}
int XResizeWindow(Display* a0, Window a1, unsigned int a2, unsigned int a3) {
    ZOR_LIB_FORWARD(x11, XResizeWindow, a0, a1, a2, a3);
}
int XSendEvent(Display* a0, Window a1, int a2, long a3, XEvent* a4) {
    ZOR_LIB_FORWARD(x11, XSendEvent, a0, a1, a2, a3, a4);
}
int XSetBackground(Display* a0, GC a1, unsigned long a2) {
    ZOR_LIB_FORWARD(x11, XSetBackground, a0, a1, a2);
}
int XSetClassHint(Display* a0, Window a1, XClassHint* a2) {
    ZOR_LIB_FORWARD(x11, XSetClassHint, a0, a1, a2);
}
int XSetClipMask(Display* a0, GC a1, Pixmap a2) {
    ZOR_LIB_FORWARD(x11, XSetClipMask, a0, a1, a2);
}
int XSetClipOrigin(Display* a0, GC a1, int a2, int a3) {
    ZOR_LIB_FORWARD(x11, XSetClipOrigin, a0, a1, a2, a3);
}
int XSetClipRectangles(Display* a0, GC a1, int a2, int a3, XRectangle* a4, int a5, int a6) {
    ZOR_LIB_FORWARD(x11, XSetClipRectangles, a0, a1, a2, a3, a4, a5, a6);
}
int XSetDashes(Display* a0, GC a1, int a2, const char* a3, int a4) {
    ZOR_LIB_FORWARD(x11, XSetDashes, a0, a1, a2, a3, a4);
}
// Takes no display, as the handler serves the whole process. The previous handler is returned, so
// that a caller can put it back.
XErrorHandler XSetErrorHandler(XErrorHandler a0) {
    ZOR_LIB_FORWARD(x11, XSetErrorHandler, a0);
}
int XSetFillStyle(Display* a0, GC a1, int a2) {
    ZOR_LIB_FORWARD(x11, XSetFillStyle, a0, a1, a2);
}
int XSetFont(Display* a0, GC a1, Font a2) {
    ZOR_LIB_FORWARD(x11, XSetFont, a0, a1, a2);
}
int XSetForeground(Display* a0, GC a1, unsigned long a2) {
    ZOR_LIB_FORWARD(x11, XSetForeground, a0, a1, a2);
}
int XSetFunction(Display* a0, GC a1, int a2) {
    ZOR_LIB_FORWARD(x11, XSetFunction, a0, a1, a2);
}
// Called when the connection is lost. The handler is not expected to return: if it does, Xlib ends
// the process.
XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler a0) {
    ZOR_LIB_FORWARD(x11, XSetIOErrorHandler, a0);
}
int XSetIconName(Display* a0, Window a1, const char* a2) {
    ZOR_LIB_FORWARD(x11, XSetIconName, a0, a1, a2);
}
int XSetLineAttributes(Display* a0, GC a1, unsigned int a2, int a3, int a4, int a5) {
    ZOR_LIB_FORWARD(x11, XSetLineAttributes, a0, a1, a2, a3, a4, a5);
}
int XSetStandardProperties(Display* a0, Window a1, const char* a2, const char* a3, Pixmap a4, char** a5, int a6,
                           XSizeHints* a7) {
    ZOR_LIB_FORWARD(x11, XSetStandardProperties, a0, a1, a2, a3, a4, a5, a6, a7);
}
int XSetStipple(Display* a0, GC a1, Pixmap a2) {
    ZOR_LIB_FORWARD(x11, XSetStipple, a0, a1, a2);
}
int XSetWMHints(Display* a0, Window a1, XWMHints* a2) {
    ZOR_LIB_FORWARD(x11, XSetWMHints, a0, a1, a2);
}
int XSetWindowColormap(Display* a0, Window a1, Colormap a2) {
    ZOR_LIB_FORWARD(x11, XSetWindowColormap, a0, a1, a2);
}
int XStoreColor(Display* a0, Colormap a1, XColor* a2) {
    ZOR_LIB_FORWARD(x11, XStoreColor, a0, a1, a2);
}
int XStoreColors(Display* a0, Colormap a1, XColor* a2, int a3) {
    ZOR_LIB_FORWARD(x11, XStoreColors, a0, a1, a2, a3);
}
int XStoreName(Display* a0, Window a1, const char* a2) {
    ZOR_LIB_FORWARD(x11, XStoreName, a0, a1, a2);
}
// Waits until the server has handled all requests sent so far, so their errors have reached the
// error handler on return. A nonzero a1 also discards the events in the queue.
int XSync(Display* a0, int a1) {
    ZOR_LIB_FORWARD(x11, XSync, a0, a1);
}
// Computed from the metrics in a0 without asking the server, hence no display argument.
int XTextWidth(XFontStruct* a0, const char* a1, int a2) {
    ZOR_LIB_FORWARD(x11, XTextWidth, a0, a1, a2);
}
int XUnmapWindow(Display* a0, Window a1) {
    ZOR_LIB_FORWARD(x11, XUnmapWindow, a0, a1);
}

// Nonzero says only that the server has the extension. A server on another machine may have it and
// still be unable to attach the segment.
int XShmQueryExtension(Display* a0) {
    ZOR_LIB_FORWARD(xext, XShmQueryExtension, a0);
}
// Allocates the image structure but no pixel memory: the caller creates the segment and sets the
// data pointer. The image keeps a5, so that structure has to outlive it.
XImage* XShmCreateImage(Display* a0, Visual* a1, unsigned int a2, int a3, char* a4, XShmSegmentInfo* a5,
                        unsigned int a6, unsigned int a7) {
    ZOR_LIB_FORWARD(xext, XShmCreateImage, a0, a1, a2, a3, a4, a5, a6, a7);
}
// A refusal by the server comes later as an X error, not in the return value. To learn the
// outcome, a caller needs an error handler in place and an XSync after this call.
int XShmAttach(Display* a0, XShmSegmentInfo* a1) {
    ZOR_LIB_FORWARD(xext, XShmAttach, a0, a1);
}
// Unlike XGetImage, fills an existing image, whose own width and height decide the area read; a3,
// a4 is only its corner.
int XShmGetImage(Display* a0, Drawable a1, XImage* a2, int a3, int a4, unsigned long a5) {
    ZOR_LIB_FORWARD(xext, XShmGetImage, a0, a1, a2, a3, a4, a5);
}
// Detaches the server only. The process still has to detach and remove its own segment.
int XShmDetach(Display* a0, XShmSegmentInfo* a1) {
    ZOR_LIB_FORWARD(xext, XShmDetach, a0, a1);
}

// Display list of drawing objects. While the own window draws with
// recording switched on, every primitive and attribute call is kept as an
// object, so that the picture can be replayed into the window (after a
// resize), into a PostScript file or into a text metafile, and the
// objects of a segment can be deleted.
#ifndef ZOR_GKS_OBJ_H
#define ZOR_GKS_OBJ_H

#include "graphics.h"

// Object codes of the calls that record themselves.
enum {
    OBJ_MESSAGE = 5,
    OBJ_WS_VP = 10,
    OBJ_WS_WIN = 11,
    OBJ_SEL_TRAN = 15,
    OBJ_VP = 16,
    OBJ_WIN = 17,
    OBJ_COLR_REP = 20,
    OBJ_CLEAR_REGION = 25,
    OBJ_POLYLINE = 30,
    OBJ_LINE_TYPE = 33,
    OBJ_LINE_WIDTH = 34,
    OBJ_LINE_COLR = 35,
    OBJ_LINE_BOLD = 36,
    OBJ_MARKER = 40,
    OBJ_MARK_TYPE = 43,
    OBJ_MARK_SIZE = 44,
    OBJ_MARK_COLR = 45,
    OBJ_MARK_WIDTH = 46,
    OBJ_TEXT = 50,
    OBJ_TEXT_SPACE = 53,
    OBJ_TEXT_CSPACE = 54,
    OBJ_TEXT_EXPAN = 55,
    OBJ_TEXT_COLR = 56,
    OBJ_TEXT_HGHT = 57,
    OBJ_TEXT_UP = 58,
    OBJ_TEXT_FONT = 59,
    OBJ_TEXT_ALIGN = 60,
    OBJ_TEXT_WIDTH = 61,
    OBJ_FILL_AREA = 70,
    OBJ_FILL_INT = 73,
    OBJ_FILL_STYLE = 74,
    OBJ_FILL_COLR = 75,
    OBJ_FILL_SOLID = 76,
    OBJ_SEG_CREATE = 81,
    OBJ_SEG_CLOSE = 82,
    // Segment deletion: a metafile record only, never a list object.
    OBJ_SEG_DELETE = 83,
    OBJ_REDRAW_FUNC = 999
};

// One object of the list: its code, a count, number or setting, and a
// block owned by the node (a copy of the call's data) or NULL.
struct drawobj {
    int type;
    drawobj* next;
    int values;
    void* data;
};

int ginit_objs();
int gset_cache(int val);
int gget_cache();
int gset_redraw(int val);
int gget_redraw();
// While recording, appends an object that calls func(data) when the list
// is replayed. `data` (may be NULL) must come from malloc: the list owns it
// and frees it with the object.
int gset_redraw_func(void (*func)(char*), char* data);
// Appends an object while recording: a copy of `size` bytes of `data`
// (when given) becomes its block. Returns the block, or NULL (size 0, not
// recording, or an allocation failed).
void* gnew_obj(int type, int values, int size, void* data);
// Releases every object.
int gclear_objs();
// Removes the objects of every segment named seg_name; -1 while not
// recording.
int gdel_seg_objs(Gint seg_name);
// Replays one object into the current workstation.
int gobj_redraw_funcs(drawobj* ptr);
// Replays the list into the own window; -1 while not recording.
int gobj_redraw_plot();
// Writes the list as a PostScript file ("zorps_print", "PSPRINT" or
// "zor.ps"); 0, or -1 when it could not be written.
int gobj_print_plot();
// Writes the list as a metafile ("METAOUT" or "zor.meta"); 0 or -1.
int gobj_print_meta();

#endif

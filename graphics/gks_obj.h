// Display list of drawing objects: the recording and event switches and
// the object count. The list itself records nothing yet.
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
    OBJ_SEG_DELETE = 83
};

int ginit_objs();
int gset_cache(int val);
int gget_cache();
int gset_redraw(int val);
int gget_redraw();
// Appends an object while recording; returns its data block or NULL.
void* gnew_obj(int type, int values, int size, void* data);
int gclear_objs();
int gdel_seg_objs(Gint seg_name);

#endif

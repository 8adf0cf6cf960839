// The MOS models: one table of every model the decoders know, read by the
// model selection, the three decoders and the tools.
#ifndef ZOR_MOS_MODEL_H
#define ZOR_MOS_MODEL_H

#include "bulletins.h"

// Report kinds: which decoder reads a model's bulletins.
enum {
    MOS_KIND_SURFACE = 1,    // MOS_read into MOS_report
    MOS_KIND_UPPER_AIR = 2,  // MOSU_read into MOSU_report
    MOS_KIND_EXTENDED = 3    // MOSM_read into MOSM_report
};

// Row layouts of surface guidance.
enum {
    MOS_LAYOUT_NONE = 0,    // not surface guidance
    MOS_LAYOUT_NGM = 1,     // the old NGM layout, each quantity at its own columns
    MOS_LAYOUT_3HOUR = 2,   // 3-character cells, one per 3-hourly column
    MOS_LAYOUT_12HOUR = 3   // 4-character cells, one per 12-hourly column
};

struct MOS_model {
    const char* word;     // model word of the resources `model` and `in_file`
    int code;             // MOS model code (flag slot FL_in_kind)
    int kind;             // MOS_KIND_*
    const char* heading;  // heading pattern of the model's products
    const char* tag;      // text of a station's tag line ("GFS MOS"); NULL: none
    int columns;          // forecast columns, upper-air rows or day slots
    int late_columns;     // surface columns when a block goes on behind `columns`
    int first_hour;       // forecast hour of surface column 0
    int step;             // hours between surface columns ...
    int steady;           // ... for the first `steady` columns,
    int late_step;        // then hours between the later columns
    int normals;          // slots behind the columns for the normal minimum and maximum
    int layout;           // MOS_LAYOUT_*
    bool snow_row;        // the "SNW" row is read
    bool type_row;        // the "TYP " row is read (3-hourly layout)
    const char* product;  // the products a user knows the model's bulletins by
};

// The table; *count receives the number of rows. Rows stand in the order
// in which `in_file` entries are searched for model words: families in
// turn, each word before the longer words that contain it.
const MOS_model* MOS_models(int* count);

// The row of a model code, or of a model word (whole word, any case);
// NULL when none.
const MOS_model* MOS_model_of_code(int code);
const MOS_model* MOS_model_of_word(const char* word);

// The model whose word an `in_file` entry contains, the longest such word
// of the first family that has one; NULL when it names none.
const MOS_model* MOS_model_in_text(const char* text);

// Forecast hour of surface column i of a model.
int MOS_model_hour(const MOS_model* m, int i);

#endif

// State of the vector plot module shared by its source files, and its reset
// for tests.
#ifndef ZOR_VECT_PLT_INTERNAL_H
#define ZOR_VECT_PLT_INTERNAL_H

#include <vector>

#include "foundation.h"
#include "graphics.h"
#include "grid.h"
#include "plot.h"

constexpr int VECT_NUM_VARS = 60;

struct VectState {
    // Options: the shared ones (type the vector plot type, intrvl the
    // speed interval of the speed colours, base the reference speed, min
    // and max the speed cut-offs, scale the length factor, attrib the
    // vector attributes of the current draw) and the vector's own.
    PLT_attribs plot{Gattribs{}, ZOR_MISS_F, 1, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS};
    int type_set = 0;
    int plot_type = ZOR_MISS;
    char format[100] = "";
    float arrow_scale = 1;
    float grid_max = ZOR_MISS;
    int xskip = 1, yskip = 1;
    int uvgrid = 1;
    int plt_vect = 0;
    int vect_types[VECT_NUM_VARS] = {};
    float intrvls[VECT_NUM_VARS] = {};
    float bases[VECT_NUM_VARS] = {};
    // Drawing.
    float* grdx = nullptr;  // registered positions (VECT_grid)
    float* grdy = nullptr;
    const float* posx = nullptr;  // positions of the current draw
    const float* posy = nullptr;
    float vect_size = 1;
    float vert_size = 1;
    Glim dis_wind{0, 1, 0, 1};
    std::vector<int> num;  // streamline occupancy
    int color = ZOR_MISS;     // colour of the current attributes
    Domain plot_dom{};
    Domain grid_dom{};
    // Set-up and driver.
    GRD_report* ugrd_ptr = nullptr;
    GRD_report* vgrd_ptr = nullptr;
    void (*callback)(int, char*, float, float) = nullptr;
    bool driver_set = false;
};

VectState& vect_state();
// Reads the resource con_base: an entry '>' a lower speed cut-off, '<' an
// upper one, any other the base.
void vect_read_con_base();
void VECT_reset_module();

#endif

// Cloud summary of a surface report and conversions of synoptic (WMO) code
// figures into the units and codes of the report.
#include "variables/sfc_tool.h"

#include <algorithm>

#include "foundation.h"
#include "variables/wx_tool.h"

namespace {

bool is_few(char c) { return c == 'F' || c == '1'; }
bool is_sct(char c) { return c == 'S' || c == '2' || c == '3'; }
bool is_bkn(char c) { return c == 'B' || c == '4' || c == '5' || c == '6'; }
bool is_ovc(char c) { return c == 'O' || c == '7' || c == '8'; }
bool is_obsc(char c) { return c == 'X' || c == '9'; }

}  // namespace

int WX_set_cloud(const SFC_report* report, char* cover, float* hght)
{
    char cv = ' ';
    float h = ZOR_MISS_F;
    int result = -1;
    if (report) {
        const int n = std::clamp(report->num_cld, 0, SFC_NUM_CLD);
        if (n == 1) {
            cv = report->cld_cover[0];
            h = report->cld_height[0];
        } else if (n > 1) {
            result = 0;
            // The height is that of the layer at which the cover last rose
            // (blank and clear, few, scattered, broken or overcast); an
            // obscured layer takes the height whatever came before.
            for (int i = 0; i < n; ++i) {
                const char c = report->cld_cover[i];
                const float lh = report->cld_height[i];
                if (is_few(c)) {
                    if (cv == 'C' || cv == ' ') h = lh;
                    cv = 'F';
                } else if (is_sct(c)) {
                    if (cv == 'C' || cv == 'F' || cv == ' ') h = lh;
                    cv = 'S';
                } else if (is_bkn(c)) {
                    if (cv == 'C' || cv == 'F' || cv == 'S' || cv == ' ') h = lh;
                    cv = 'B';
                } else if (is_ovc(c)) {
                    if (cv == 'C' || cv == 'F' || cv == 'S' || cv == ' ') h = lh;
                    cv = 'O';
                } else if (is_obsc(c)) {
                    h = lh;
                    cv = 'X';
                } else if (cv == ' ') {
                    cv = 'C';
                    h = ZOR_MISS_F;
                }
            }
        }
    }
    if (cover) *cover = cv;
    if (hght) *hght = h;
    return result;
}

float SYN_visibility(int vis)
{
    if (vis <= 89) return WX_wmo_vis(vis);
    static const double coded[10] = {0, 0.03125, 0.125, 0.3125, 0.625, 1.25, 2.5, 6.25, 12.5, 31.25};
    if (vis <= 99) return static_cast<float>(coded[vis - 90]);
    return ZOR_MISS_F;
}

float SYN_ceiling(int cb) { return WX_wmo_cld_base(cb); }

int SYN_ceiling_to_code(int cb)
{
    static const int bounds[9] = {163, 327, 655, 983, 1967, 3280, 4920, 6561, 8201};
    for (int i = 0; i < 9; ++i)
        if (cb <= bounds[i]) return i;
    return 9;
}

int SYN_weather(int wx, char* wx_str) { return WX_wmo_weather(wx, wx_str); }

int SYN_auto_weather(int wx, char* wx_str) { return WX_wmo_auto_weather(wx_str, wx); }

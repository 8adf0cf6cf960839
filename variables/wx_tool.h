// Present-weather codes of surface reports in their three forms (WMO
// present-weather numbers, METAR groups led by '!', and the letter code such
// as "RW-" or "TRW+"), their words, and a few other coded report elements.
#ifndef ZOR_WX_TOOL_H
#define ZOR_WX_TOOL_H

// Output sizes, terminator included. Every writer stays inside them.
#define WX_CODE_LEN 7        // letter codes (WX_metar_weather, WX_wmo_weather, ...)
#define WX_WORDS_LEN 26      // words of one phenomenon (WX_weather_text)
#define WX_METAR_TEXT_LEN 160  // words of a METAR group (WX_metar_weather_text)

float WX_wmo_vis(int vis);
float WX_wmo_cld_base(int cb);
int WX_metar_weather(const char* wx, char* wx_str);
const char* WX_metar_weather_text(const char* wx, char* wx_str);
int WX_wmo_weather(int wx, char* wx_str);
int WX_wmo_auto_weather(char* wx_str, int wx);
int WX_weather_wmo(const char* str);
int WX_weather_text(const char* str, char* out_str);
float dir_decode(const char* dir);
const char* print_cloud(const char* str);

#endif

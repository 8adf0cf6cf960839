// Coded groups of the upper-air text layouts, in the manner of the WMO
// upper-air code: pressure-height PPhhh, temperature-dew-point TTTdd and
// wind dddff. Levels above 10 mb carry their pressure as "-" and one digit.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation.h"
#include "upperair/ua_read.h"
#include "upperair/ua_read_internal.h"

namespace {

char encd_str[10] = "";

// The missing form of the open file's type.
int put_missing() {
    int type = UPA_file_type();
    std::snprintf(encd_str, sizeof encd_str, "%s", type == 1 || type == 2 ? "99999" : "X");
    return -1;
}

// Whole part of a value, as the groups count it.
int whole(double x) { return static_cast<int>(x); }

// Values beyond these cannot be coded (and are no measurements).
bool codable(double x, double limit) { return x != ZOR_MISS_F && std::fabs(x) < limit; }

// Stores a group made in a larger buffer.
int put_group(const char* group) {
    std::snprintf(encd_str, sizeof encd_str, "%.9s", group);
    return 0;
}

// The first five characters of a word.
void first5(const char* str, char* out) {
    std::snprintf(out, 6, "%s", str != nullptr ? str : "");
}

bool is_x(const char* word) { return word[0] == 'X' && word[1] == '\0'; }

// Height of a pressure-height group from its three digits d.
float ph_height(int pres, int d) {
    auto low_high = [d](int low, int high) { return static_cast<float>(d <= 500 ? d * 10 + low : d * 10 + high); };
    switch (pres) {
    case 1000:
        return static_cast<float>(d >= 500 ? 500 - d : d);
    case 925:
        return static_cast<float>(d);
    case 850:
        return static_cast<float>(d + 1000);
    case 700:
        return static_cast<float>(d <= 500 ? d + 3000 : d + 2000);
    case 500:
    case 400:
        return static_cast<float>(d * 10);
    case 300:
    case 250:
        return low_high(10000, 0);
    case 200:
    case 150:
    case 100:
    case 70:
        return static_cast<float>(d * 10 + 10000);
    case 50:
        return low_high(20000, 10000);
    case 30:
    case 20:
        return static_cast<float>(d * 10 + 20000);
    case 10:
        return low_high(30000, 20000);
    case 7:
    case 5:
        return static_cast<float>(d * 10 + 30000);
    case 3:
    case 2:
        return low_high(40000, 30000);
    case 1:
        return low_high(50000, 40000);
    default:
        return static_cast<float>(d);
    }
}

}  // namespace

const char* UPA_encd_str() { return encd_str; }

int encd_ph(float pres, float hght) {
    // A group needs its pressure; a height alone has no form.
    if (!codable(pres, 1e5) || pres <= 0) return put_missing();
    if (hght != ZOR_MISS_F && !codable(hght, 1e7)) hght = ZOR_MISS_F;
    char p_part[16], group[32];
    if (pres >= 10)
        std::snprintf(p_part, sizeof p_part, "%2.2d", (whole(pres) % 1000) / 10);
    else
        std::snprintf(p_part, sizeof p_part, "-%d", whole(pres));
    if (hght == ZOR_MISS_F) {
        std::snprintf(group, sizeof group, "%s/", p_part);
        return put_group(group);
    }
    double h = hght < 0 ? 500.0 - hght : hght;
    int d = pres > 500 ? whole(h) % 1000 : (whole(h) % 10000) / 10;
    std::snprintf(group, sizeof group, "%s%3.3d", p_part, d);
    return put_group(group);
}

int decd_ph(const char* str, float* pres, float* hght) {
    char word[6];
    first5(str, word);
    *pres = *hght = ZOR_MISS_F;
    if (is_x(word)) return -1;
    int pp = 0, d = 0;
    int n = std::sscanf(word, "%2d%3d", &pp, &d);
    if (n < 1 || pp == 99) return -1;
    int p = pp < 1 ? -pp : pp * 10;
    if (p == 0) p = 1000;
    if (p == 920) p = 925;
    *pres = static_cast<float>(p);
    if (n < 2) return -1;
    *hght = ph_height(p, d);
    return 0;
}

int encd_td(float temp, float dewpt) {
    // The temperature carries the group; a dew point alone has no form.
    if (!codable(temp, 1000)) return put_missing();
    if (dewpt != ZOR_MISS_F && !codable(dewpt, 1000)) dewpt = ZOR_MISS_F;
    int n = whole((static_cast<double>(temp) + 0.01) * 10);
    int code = n >= 0 ? n / 2 * 2 : -(n / 2) * 2 + 1;
    if (code > 999) return put_missing();
    int dep = 99;
    if (dewpt != ZOR_MISS_F) {
        int m = whole((static_cast<double>(temp) - dewpt + 0.01) * 10);
        dep = m < 50 ? m : m < 60 ? 50 : m / 10 + 50;
        // A depression that two characters cannot hold would shift every
        // later group: it goes out as a missing dew point.
        if (dep > 99 || dep < -9) dep = 99;
    }
    char group[32];
    std::snprintf(group, sizeof group, "%3.3d%2.2d", code, dep);
    return put_group(group);
}

int decd_td(const char* str, float* temp, float* dewpt) {
    char word[6];
    first5(str, word);
    *temp = *dewpt = ZOR_MISS_F;
    if (is_x(word)) return -1;
    int n = 0, dep = 0;
    int k = std::sscanf(word, "%3d%2d", &n, &dep);
    if (k < 1 || n == 999) return -1;
    float t = (n % 2 != 0 ? -n : n) / 10.0f;
    *temp = t;
    if (k < 2 || dep == 99) return 0;
    *dewpt = dep <= 50 ? t - dep / 10.0f : t - static_cast<float>(dep - 50);
    return 0;
}

int encd_wd(float dir, float spd) {
    if (dir < 0 || spd < 0 || !codable(dir, 1e4) || !codable(spd, 1e4)) return put_missing();
    int s = whole(static_cast<double>(spd) + 0.01);
    int d = whole(static_cast<double>(dir) + 2.5) / 5 * 5 + s / 100;
    if (d > 999) return put_missing();
    char group[32];
    std::snprintf(group, sizeof group, "%3.3d%2.2d", d, s % 100);
    return put_group(group);
}

int decd_wd(const char* str, float* dir, float* spd) {
    char word[6];
    first5(str, word);
    *dir = *spd = ZOR_MISS_F;
    if (is_x(word)) return -1;
    int d = 0, f = 0;
    if (std::sscanf(word, "%3d%2d", &d, &f) != 2 || d == 999 || d < 0 || f < 0) return 0;
    int speed = f + (d % 5) * 100;
    int direction = d - d % 5;
    if (speed > 250 || direction > 360) return 0;
    *dir = static_cast<float>(direction);
    *spd = static_cast<float>(speed);
    return 0;
}

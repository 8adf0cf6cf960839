// Plot labels: the label type and the corner label texts.
#include "plot/plt_labl.h"

#include <cstring>

#include "foundation/zstring.h"
#include "plot/plt_labl_internal.h"
#include "foundation/reset_internal.h"

namespace {

constexpr int kLabelLen = 69;  // 68 characters and the terminator

int label_type = 0;
char labels[PLT_LABEL_NUM][kLabelLen];
char empty[1] = "";

// Stores the text of a slot when it fits.
int label_strcpy(int lab, const char* str) {
    if (str != nullptr && std::strlen(str) < kLabelLen) zor_strlcpy(labels[lab], str, kLabelLen);
    return 0;
}

}  // namespace

void PLT_reset_module() {
    label_type = 0;
    std::memset(labels, 0, sizeof labels);
}

int PLT_get_label_type() { return label_type; }

int PLT_set_label_type(int val) {
    label_type = val;
    return 0;
}

int PLT_label_up_right(const char* str) { return label_strcpy(PLT_LABEL_UR, str); }
int PLT_label_up_left(const char* str) { return label_strcpy(PLT_LABEL_UL, str); }
int PLT_label_low_left(const char* str) { return label_strcpy(PLT_LABEL_LL, str); }
int PLT_label_low_right(const char* str) { return label_strcpy(PLT_LABEL_LR, str); }
int PLT_labels() { return 0; }

char* PLT_get_label(int lab, int over) {
    if (lab < 0 || lab >= PLT_LABEL_NUM || over != 0) return empty;
    return labels[lab];
}

ZOR_RESET_REGISTER(501, PLT_reset_module)

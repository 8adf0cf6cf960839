// The bulletin file state the MOS plot driver and its data source share.
#include "mos_plt_internal.h"

namespace mos_plt {
int cvt_fd = -1;
int stat_num = 0;
Date file_date{};
int model = 0;
char file_name[FILE_NAME_LEN] = "";
char shown_name[FILE_NAME_LEN] = "";
const char* shown() { return shown_name[0] != '\0' ? shown_name : file_name; }
Found found = Found::used;
char found_id[16] = "";
bool k_prefix = false;
} // namespace mos_plt

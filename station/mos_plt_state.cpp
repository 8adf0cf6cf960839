// The bulletin file state the MOS plot driver and its data source share.
#include "mos_plt_internal.h"

namespace mos_plt {
int cvt_fd = -1;
int stat_num = 0;
Date file_date{};
int model = 0;
} // namespace mos_plt

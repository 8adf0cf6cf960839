// XWD image files: the window dump. The writer is not part of this build
// yet: a dump reports that and fails.
#include "graphics/xdump.h"

#include "foundation/mess.h"

int XWD_dump(const char* filename) {
    MESS_print(0xC0, "XWD_dump: No XWD writer in this build: %s\n", filename != nullptr ? filename : "");
    return 0;
}

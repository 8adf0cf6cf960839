// IMG image files: the window dump. The writer is not part of this build
// yet: a dump reports that and fails.
#include "graphics/img_tool.h"

#include "foundation/mess.h"

int IMG_dump(const char* filename) {
    MESS_print(0xC0, "IMG_dump: No IMG writer in this build: %s\n", filename != nullptr ? filename : "");
    return 0;
}

// PNG image files: the window dump. The writer is not part of this build
// yet: a dump reports that and fails.
#include "graphics/zpng.h"

#include "foundation/mess.h"

int PNG_dump(const char* filename) {
    MESS_print(0xC0, "PNG_dump: No PNG writer in this build: %s\n", filename != nullptr ? filename : "");
    return 0;
}

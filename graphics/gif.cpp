// GIF files: the writer's settings and the window dump. The encoder is not
// part of this build yet: a dump reports that and fails.
#include "graphics/gif.h"

#include "foundation/mess.h"
#include "foundation/reset_internal.h"

namespace {

int use_inter = 0;
int trans = 0;

void gif_reset_module() { use_inter = trans = 0; }

}  // namespace

int GIF_interlace(int val) {
    use_inter = val;
    return 0;
}

int GIF_transparent(int val) {
    trans = val;
    return 0;
}

int GIF_get_interlace() { return use_inter; }
int GIF_get_transparent() { return trans; }

int GIF_dump(const char* filename) {
    MESS_print(0xC0, "GIF_dump: No GIF writer in this build: %s\n", filename != nullptr ? filename : "");
    return 0;
}

ZOR_RESET_REGISTER(420, gif_reset_module)

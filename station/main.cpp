// zormos: plots MOS forecast bulletins.
#include <cstdio>
#include <cstdlib>

#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

// First start-up: the message resource from "-me"/"-message" or the
// environment variable "zormessage", then a leveled message.
int main(int argc, char** argv) {
    RES_setCL(argc, argv);
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        if ((stricmp(argv[i], "-me") == 0 || stricmp(argv[i], "-message") == 0) && i + 1 < argc)
            RES_new(-9999, "message", argv[++i], CV_mess);
    }
    if (RES_get("message") == nullptr) {
        const char* e = getenv("zormessage");
        if (e) RES_new(-9999, "message", e, CV_mess);
    }
    if (RES_get("message")) RES_conv_data(RES_get("message"), nullptr, CV_mess);
    MESS_print_prog("ZID AVER AZIZEZOD");
    MESS_print(0xF00, "zormos: This program plots various types of MOS data\n");
    return 0;
}

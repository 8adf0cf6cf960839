// zormos: the MOS plotting program: start-up, set-up and the prompt loops.
#include <string>

#include "bulletins/mos_read.h"
#include "driver/zor_init.h"
#include "driver/zormos_keys.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "map/region.h"
#include "station.h"
#include "station/mos_plt.h"
#include "station/mos_prompt.h"
#include "station/object.h"
#include "variables/var_tool.h"

int main(int argc, char** argv) {
    // 1. Collect the settings. Taking them and the help need none of the
    // layers' registrations (ZOR_init), which come after the help.
    if (RES_init(argc, argv, zormos_keys, zormos_positional) != 1) ZOR_exit(1);

    // 2. Help.
    if (FLAG_help()) {
        // The help leaves in one write.
        MESS_gather(1);
        char prog[30];
        RES_get_progname(prog);
        MESS_print(M_PRINT, "%s: This program plots various types of MOS data\n", prog);
        RES_help_print(prog, zormos_keys, zormos_positional);
        MOS_print_model_words(M_PRINT);
        MESS_gather(0);
        // Nothing else was opened or made: the end need not visit the
        // state of every module to take it down.
        ZOR_exit_now(0);
    }
    ZOR_init();

    // 3 to 8. Model, default variable type, plot domain, banner, the
    // bulletin file and its date.
    MOS_in_file();
    MOS_check_model();
    MOS_check_draw();
    MOS_check_scale();
    MOS_check_interval();
    MOS_check_words();
    VAR_set_def_type(VT_VALUE);
    // The grid of the analysis is decoded again for every frame: a text
    // that does not decode, or a grid the analysis cannot fill or that
    // cannot be contoured (fewer than 2 points a side), is refused here,
    // once. The grid is that of -gd, else of -re where -pd gives the plot
    // domain (a -re without -pd is the plot domain, checked as that below).
    // The plot domain is decoded after it, so that its settings (the base
    // priority of the stations) hold.
    const char* grid_option = RES_get("grid_domain") != nullptr ? "-gd"
                              : RES_get("region") != nullptr && RES_get("plot_domain") != nullptr ? "-re"
                                                                                                   : nullptr;
    if (grid_option != nullptr) {
        Domain grid_domain;
        const std::string text = RES_get(grid_option[1] == 'g' ? "grid_domain" : "region");
        if (DOM_decode(text.c_str(), &grid_domain) == -1) {
            MESS_print(M_ERROR, "Invalid domain: the grid domain %s \"%s\" is no region and no domain; give a "
                       "region such as us or a domain such as ps:-97,39,-97,2.3\n", grid_option, text.c_str());
            ZOR_exit(MOS_EXIT_DOMAIN);
        }
        if (const char* fault = OBJ_mesh_fault(&grid_domain, 2); fault != nullptr) {
            MESS_print(M_ERROR, "Invalid domain: the grid domain %s \"%s\" cannot be analysed: %s; give a grid of "
                       "2 or more points a side spaced above 0, such as ps:-97,39,-97,2.3\n", grid_option,
                       text.c_str(), fault);
            ZOR_exit(MOS_EXIT_DOMAIN);
        }
    }
    Domain plot_domain;
    // A domain that does not decode cannot be plotted; nothing asks again.
    if (DOM_get_region(&plot_domain, 4) < 1) {
        const char* pd = RES_get("plot_domain");
        const char* text = pd != nullptr ? pd : RES_get("region");
        if (text != nullptr)
            MESS_print(M_ERROR, "Invalid domain: \"%s\" (%s) is no region of the region file and no domain a "
                       "plot can be drawn on; give a region with -re, such as us, or a domain with -pd, such as "
                       "ps:-97,39,-97,2.3\n",
                       text, pd != nullptr ? "-pd" : "-re");
        else
            MESS_print(M_ERROR, "Invalid domain: none is given and the region file (zor.reg in the -fp "
                       "directory) gives none; give a region with -re or a domain with -pd\n");
        ZOR_exit(MOS_EXIT_DOMAIN);
    }
    MESS_print_prog("ZID AVER AZIZEZOD");
    if (FILE_get_file("Enter the surface filename: ", nullptr) == 0) {
        // A file named on the command line that does not exist; a command
        // named there is run and its output kept (MOS_keep_file).
        char name[FILE_NAME_LEN];
        FILE_get_filename(name);
        if (name[0] != '|') {
            MESS_print(M_ERROR, "File not found: %s\n", name);
            ZOR_exit(MOS_EXIT_NO_FILE);
        }
    }
    MOS_keep_file();
    MOS_set_date(nullptr);
    // Reports of the model and stations to plot, before anything is drawn;
    // then the date they are plotted for.
    MOS_check_file(&plot_domain);
    MOS_check_date();

    // 9. The prompt loops: every forecast-time list, then every variable
    // drawn for it.
    while (MOS_prompt_time()) {
        MOS_set_prompt_variable(1);
        while (MOS_prompt_variable()) MOS_plot(&plot_domain);
    }
    // An output that could not be written ends the run with its status.
    ZOR_exit(0);
}

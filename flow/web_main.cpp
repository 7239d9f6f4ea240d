// The web build's executable (pc/browser/): the harness's command line (the
// page's arguments), the browser backend (the page, headless too), the
// machine, then the game. The page has no window to
// remember the size of.
#include "flow/game_options.h"
#include "flow/startup.h"
#include "pc/browser/browser_backend.h"
#include "pc/host.h"

int main(int argc, char** argv)
{
    // The page learns a return's code here: once the game has slept,
    // emscripten's own report of main's end came long before, as 0.
    int exit_code = 2;
    if (host_parse_options(argc, argv, host_options, game_option_table())) {
        host_options.open_backend = browser_backend_open;
        exit_code = dorvane_main(host_options);
    }
    browser_program_ends(exit_code);
    return exit_code;
}

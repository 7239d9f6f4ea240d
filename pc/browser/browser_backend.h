// The browser backend's door: the web build's main hands it to the core
// (HostOptions::open_backend), for the page and for --headless alike.
#pragma once

#include "pc/backend.h"

// The page, or with --headless the headless timing that yields to the browser.
const Backend* browser_backend_open(const HostOptions& options);
// The program ends by main's return with exit_code: the page takes the code
// (an exit() on the way out, the machine's pc_exit, reaches the page itself).
void browser_program_ends(int exit_code);

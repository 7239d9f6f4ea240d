// The input devices' own files, watched while the window backend sleeps
// (pc/window/input_files.cpp), where SDL gives no wait of its own that
// would wake on them: the open game controller's (SDL reads its joystick
// only when pumped, so SDL's event wait would poll every millisecond), and
// on video drivers that have no event wait (kmsdrm, and the drivers that
// show nothing), the keyboards and mice SDL reads there from /dev/input.
// A wait polls these files with the display's; when one has news the
// backend drains it (its own copy of the events, SDL reads its own) and
// lets SDL pump. Where none can be opened the wait sleeps until the next
// retrace, when SDL is pumped anyway.
#pragma once

#include <poll.h>

#include <cstddef>

// Room for a few keyboards, mice and pads.
constexpr size_t INPUT_FILES_MOST = 16;

// Forgets and closes every file watched.
void input_files_close();
// Watches the event devices (event0, event1 ...) of dir that this user
// may read, besides those watched already; false when dir cannot be read.
bool input_files_watch_directory(const char* dir);
// Watches the open controller's device file (nullptr, or one that cannot be
// opened: none), in place of the one before.
void input_files_watch_controller(const char* path);
// The files watched, for a poll: how many were put into fds (at most room).
size_t input_files_poll_set(pollfd* fds, size_t room);
// Reads away what the files of a finished poll (as input_files_poll_set
// gave them) hold; true when one had news.
bool input_files_drain(const pollfd* fds, size_t count);
// Sleeps at most timeout_ms until a watched file has news (drained then);
// without any file, the whole time. True when one had news.
bool input_files_wait(int timeout_ms);

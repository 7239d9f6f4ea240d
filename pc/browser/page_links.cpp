// Links the page asks for while the game runs: the link of a highscore
// entry's recording (scores/highscore_games.h) for its "Share this game",
// and the link of the running game's recording so far after a game over.
// The page cannot make one itself (the replay link's form is the game's,
// pc/replay_link.h): it lists the files it wants in `dorvanePage.linkWanted`
// and calls dorvane_want_links, and the game makes them at its next turn
// of the browser (page_sleep), inside its own stack, as the deflate of a
// link needs (it waits for the browser's CompressionStream). Each answer
// goes to `dorvanePage.linkMade(file, link)`; "" for a file that gives none.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "pc/browser/browser.h"
#include "pc/replay.h"
#include "pc/replay_link.h"

namespace {

bool links_wanted = false;
// The running recording as far as it has come, copied for its link.
constexpr const char* SO_FAR_PATH = "/tmp/dorvane-so-far.replay";
constexpr int PATH_BYTES = 4096;

// clang-format off
// (Written without strict comparisons, which the C++ lint cannot read.)
EM_JS(int, page_link_wanted_js, (char* path, int size), {
    if (!dorvanePage.linkWanted.length) return -1;
    const wanted = dorvanePage.linkWanted.shift();
    stringToUTF8(wanted, path, size);
    return lengthBytesUTF8(wanted);
});

EM_JS(void, page_link_made_js, (const char* path, const char* link), {
    dorvanePage.linkMade(UTF8ToString(path), UTF8ToString(link));
});
// clang-format on

// "" asks for the running recording: it is copied first.
bool link_of(const char* path, std::string& link)
{
    if (*path)
        return replay_link_of_file(path, path, link);
    const int fd = ::open(SO_FAR_PATH, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool copied = replay_copy_recording(fd);
    const bool closed = ::close(fd) == 0;
    const bool made = copied && closed && replay_link_of_file(SO_FAR_PATH, "the recording so far", link);
    ::unlink(SO_FAR_PATH);
    return made;
}

}  // namespace

void page_links_serve()
{
    if (!links_wanted)
        return;
    links_wanted = false;
    char path[PATH_BYTES];
    for (int length; (length = page_link_wanted_js(path, sizeof path)) >= 0;) {
        std::string link;
        if (length >= PATH_BYTES || !link_of(path, link))
            link.clear();
        page_link_made_js(path, link.c_str());
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void dorvane_want_links()
{
    links_wanted = true;
    page_wake();
}

// A recording as one line of text, to be sent as a link (docs/replay.md):
// the replay in a binary form (times, idles and positions as differences),
// deflated (raw deflate), in base64url, after "r=". The text form stays the
// file format of --record; a link opens as the same text would.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The longest link text read, in characters.
constexpr size_t REPLAY_LINK_MAX_CHARS = 1u << 20;

// True for an argument that is a link rather than a file name: it holds
// "#r=" (a page's address with the recording in its fragment) or begins
// with "r=".
bool replay_link_is_link(std::string_view text);

// The link of the replay file `path` (its name in messages `name`): "r=...".
// One line on stderr and false when the file is not a replay.
bool replay_link_of_file(const char* path, const char* name, std::string& link);

// Writes the recording the link holds, in the text form, to `out`. One line
// on stderr (naming `name`) and false for a link that is not one of ours.
bool replay_link_write_text(std::string_view link, const char* name, std::FILE* out);

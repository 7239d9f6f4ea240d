// The harness's `state` dump: the game state as one JSON object.
#pragma once

#include <cstdio>

// Writes the object and a newline. Names from the highscore file may hold
// any byte: quotes, backslashes, control and non-ASCII bytes are escaped.
void write_state_json(std::FILE* out);
// One JSON string (with its quotes) of at most max_bytes bytes of text,
// stopping early at a NUL.
void write_json_string(std::FILE* out, const char* text, int max_bytes);

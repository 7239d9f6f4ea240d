// The harness's --dump-boards: every stage's board of both games, as text.
#pragma once

#include <cstdio>

// With the generator already seeded, builds Game A stages 0..4 then Game B
// stages 0..4 (no other draws between) and prints each as a header line
// "stage S mode A" (or B) and 18 lines of 16 codes: layer 0 rows 0..5,
// layer 1, layer 2. Uses its own board; game.board is left alone.
void dump_boards(std::FILE* out);

// Any bytes as the highscore file: loading never reads or writes outside the
// table, every name is at most 15 characters, the screens' views of a row stay
// in their fields, a save and a load give back the same table, and inserting
// a qualifying score always finds its row.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "rules/game_state.h"
#include "scores/highscore_table.h"

namespace {

std::string file_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    file_path = std::string(dir) + "/dorvane-hsc-fuzz." + std::to_string(::getpid());
    highscore_set_file(file_path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* out = std::fopen(file_path.c_str(), "wb");
    if (!out)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size)
        std::abort();
    std::fclose(out);

    load_highscores();
    if (game.hud_highscore != highscores.rows[HIGHSCORE_ROWS - 1].score)
        std::abort();
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        if (std::strlen(entry_name(row)) > HIGHSCORE_NAME_MAX_CHARS)
            std::abort();
        const int32_t shown = display_score(highscores.rows[row].score);
        if (shown < 0 || shown > DISPLAY_SCORE_MAX || rank_name(highscores.rows[row].score) == nullptr)
            std::abort();
    }

    const HighscoreTable loaded = highscores;
    if (!save_highscores())
        std::abort();
    load_highscores();
    if (std::memcmp(&loaded, &highscores, sizeof loaded) != 0)
        std::abort();

    for (const int32_t score : {INT32_MIN, -1, 0, 6001, 99999, INT32_MAX}) {
        const int16_t place = table_place(score);
        // A foreign table need not be ordered: a score may beat a row without
        // beating row 0, but one that beats row 0 always has a place.
        if (place < 0 || place > HIGHSCORE_ROWS || (qualifies(score) && place == 0))
            std::abort();
        if (qualifies(score)) {
            const int16_t row = insert_highscore(score);
            if (row < 0 || row >= HIGHSCORE_ROWS || highscores.rows[row].score != score)
                std::abort();
        }
    }
    ::unlink(file_path.c_str());
    return 0;
}

// One game's save of the highscore table, alone in its process, for the
// tests of games saving at the same moment:
//   highscore_saver FILE NAME SCORE [RECORDING]
// reads FILE as the game does at its start, places SCORE under NAME as the
// name entry does, prints "loaded" and waits for a line on its input (so
// that a test lets several games save together), then saves as S does.
// With RECORDING the game is recorded there (its seed line holds the score,
// modulo 65536) and its entry keeps that recording beside the table.
// Exit 0 when it saved, 1 when not, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/host.h"
#include "pc/replay.h"
#include "scores/highscore_table.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: highscore_saver FILE NAME SCORE [RECORDING]\n");
        return 2;
    }
    highscore_set_file(argv[1]);
    if (argc == 5) {
        highscore_keep_games(true);
        if (!replay_record_start(argv[4], HostOptions{}))
            return 1;
        replay_note_seed(static_cast<uint16_t>(std::strtol(argv[3], nullptr, 10)));
    }
    load_highscores();
    const int16_t row = insert_highscore(static_cast<int32_t>(std::strtol(argv[3], nullptr, 10)));
    if (row >= 0)
        std::strncpy(highscores.rows[row].name.data(), argv[2], HIGHSCORE_NAME_MAX_CHARS);
    std::printf("loaded\n");
    std::fflush(stdout);
    char line[8];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    const bool saved = save_highscores();
    replay_finish();
    return saved ? 0 : 1;
}

// --verify (flow/verify.h): when the recording's close comes, the game's
// last state is said in one line each, and the exit code says whether the
// recording played to its end (and the claimed score, if any, was scored):
//   mode: Game A | Game B
//   stages: N of 5        (the stages reached)
//   score: N
//   table: place N | table: not entered
//   digest: 16 hexadecimal digits (FNV-1a of the state dump)
//   claim: N confirmed | claim: N refused
#include "flow/verify.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "flow/state_dump.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "scores/highscore_screens.h"

namespace {

constexpr int STAGES = 5;
constexpr int TABLE_ROWS = 10;

struct Verify {
    bool score_claimed = false;
    int32_t claimed_score = 0;
};
Verify verify;

uint64_t state_digest()
{
    char* text = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (!out)
        return 0;
    write_state_json(out);
    std::fclose(out);
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 1099511628211ull;
    std::free(text);
    return hash;
}

void report_and_exit()
{
    const bool followed = host_replay_followed();
    std::printf("mode: Game %c\n", game.game_mode ? 'B' : 'A');
    std::printf("stages: %d of %d\n", game.stage < STAGES ? game.stage + 1 : STAGES, STAGES);
    std::printf("score: %" PRId32 "\n", game.score);
    const int16_t row = highscore_last_entry_row();
    if (row >= 0)
        std::printf("table: place %d\n", TABLE_ROWS - row);
    else
        std::printf("table: not entered\n");
    std::printf("digest: %016" PRIx64 "\n", state_digest());
    bool claim_holds = true;
    if (verify.score_claimed) {
        claim_holds = verify.claimed_score == game.score;
        std::printf("claim: %" PRId32 " %s\n", verify.claimed_score, claim_holds ? "confirmed" : "refused");
    }
    std::fflush(stdout);
    if (!followed)
        std::fprintf(stderr, "dorvane: the game did not play the recording to its end\n");
    pc_exit(followed && claim_holds ? 0 : 1);
}

}  // namespace

void verify_set_up(const HostOptions& options)
{
    verify.score_claimed = options.score_claimed;
    verify.claimed_score = options.claimed_score;
    pc_set_close_handler(report_and_exit);
}

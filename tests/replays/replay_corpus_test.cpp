// The recorded games of tests/replays/: each is replayed headless by the
// game's executable and must end in the recorded state with the recorded
// frame. A change of the game's behaviour shows up here; when it is meant,
// tests/replays/rerecord.sh records the games anew (the disabled recorder
// below, driven by the solving player).
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "flow/startup.h"
#include "flow/state_dump.h"
#include "pc/host.h"
#include "pc/keymap.h"
#include "pc/machine.h"
#include "pc/replay_file.h"
#include "pc/replay_old_keys.h"
#include "tests/support/exe_runner.h"
#include "tests/support/game_player.h"

namespace fs = std::filesystem;

namespace {

const fs::path CORPUS = fs::path(DORVANE_SOURCE_DIR) / "tests" / "replays";
constexpr const char* RERECORD_HINT =
    "the game no longer plays this recorded game the same way; if the change is meant, "
    "run tests/replays/rerecord.sh and commit the new recordings";

// FNV-1a over the RGB pixels of a PNG: the frame as a player sees it,
// whatever the PNG encoder's choices.
std::string frame_hash(const fs::path& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str()))
        return "unreadable";
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return "unreadable";
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t byte : pixels)
        hash = (hash ^ byte) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The virtual time of the player's close, in ms: the moment the recorder
// took the state and the frame.
uint64_t end_ms(const fs::path& replay)
{
    std::ifstream in(replay);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9' && line.find(" close") != std::string::npos)
            return std::strtoull(line.c_str(), nullptr, 10) / 1000;
    return 0;
}

std::vector<fs::path> corpus()
{
    std::vector<fs::path> replays;
    if (fs::exists(CORPUS))
        for (const auto& entry : fs::directory_iterator(CORPUS))
            if (entry.path().extension() == ".replay")
                replays.push_back(entry.path());
    std::sort(replays.begin(), replays.end());
    return replays;
}

// Replays a recorded game headless up to the player's close and saves the
// state as STEM.json and the frame as STEM.png in `dir`.
ExeResult replay_to_end(const fs::path& replay, const fs::path& dir)
{
    const std::string stem = replay.stem().string();
    std::ostringstream script;
    script << "wait " << end_ms(replay) << "\nstate " << stem << ".json\nshot " << stem << ".png\n";
    std::ofstream(dir / (stem + ".txt")) << script.str();
    return run_dorvane(dir, "--headless --replay '" + replay.string() + "' --script " + stem + ".txt");
}

// Replays every recorded game to its end and hands its stem, the run's
// result and the folder with STEM.json and STEM.png to `check`.
template <typename Check>
void replay_every_recorded_game(Check check)
{
    const auto replays = corpus();
    ASSERT_FALSE(replays.empty()) << "no recorded games in " << CORPUS;
    const fs::path dir = test_directory();
    for (const fs::path& replay : replays) {
        SCOPED_TRACE(replay.filename().string());
        check(replay.stem().string(), replay_to_end(replay, dir), dir);
    }
}

void expect_recorded_end(const std::string& stem, const ExeResult& result, const fs::path& dir)
{
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const fs::path expected = CORPUS / (stem + ".state.json");
    EXPECT_EQ(read_text_file(dir / (stem + ".json")), read_text_file(expected)) << RERECORD_HINT;
    std::string frame = read_text_file(CORPUS / (stem + ".frame"));
    while (!frame.empty() && (frame.back() == '\n' || frame.back() == ' '))
        frame.pop_back();
    EXPECT_EQ(frame_hash(dir / (stem + ".png")), frame) << RERECORD_HINT;
}

TEST(ReplayCorpus, EveryRecordedGameEndsInItsRecordedStateAndFrame)
{
    replay_every_recorded_game(expect_recorded_end);
}

// Each recorded game as a link (--link) plays as its file does, through
// --replay, the link alone or in a page's address.
TEST(ReplayCorpus, EveryRecordedGameEndsTheSameFromItsLink)
{
    const auto replays = corpus();
    ASSERT_FALSE(replays.empty()) << "no recorded games in " << CORPUS;
    const fs::path dir = test_directory();
    bool in_address = false;
    for (const fs::path& replay : replays) {
        SCOPED_TRACE(replay.filename().string());
        const ExeResult made = run_dorvane(dir, "--link '" + replay.string() + "'");
        ASSERT_EQ(made.exit_code, 0) << made.err;
        std::string link = made.out;
        ASSERT_EQ(link.rfind("r=", 0), 0u) << link;
        ASSERT_EQ(link.back(), '\n');
        link.pop_back();
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 2),
                  std::string::npos)
            << "a link is base64url, fit for an address";
        if (in_address)
            link = "http://127.0.0.1:8000/index.html?seed=3#" + link;
        in_address = !in_address;
        const std::string stem = replay.stem().string();
        std::ofstream(dir / (stem + ".txt"))
            << "wait " << end_ms(replay) << "\nstate " << stem << ".json\nshot " << stem << ".png\n";
        expect_recorded_end(stem, run_dorvane(dir, "--headless --replay '" + link + "' --script " + stem + ".txt"),
                            dir);
    }
}

// A number of the state dump ("score":5206).
long state_number(const std::string& state, const std::string& field)
{
    const size_t at = state.find("\"" + field + "\":");
    return at == std::string::npos ? -1 : std::strtol(state.c_str() + at + field.size() + 3, nullptr, 10);
}

std::string fnv1a64(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text)
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    char out[20];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

// --verify says how each recorded game ended, as its recorded state says,
// with the digest of that state; a claimed score is confirmed or refused.
TEST(ReplayCorpus, VerifySaysHowEveryRecordedGameEnded)
{
    const auto replays = corpus();
    ASSERT_FALSE(replays.empty()) << "no recorded games in " << CORPUS;
    const fs::path dir = test_directory();
    for (const fs::path& replay : replays) {
        SCOPED_TRACE(replay.filename().string());
        const std::string state = read_text_file(CORPUS / (replay.stem().string() + ".state.json"));
        const long stage = state_number(state, "stage");
        const std::string score = std::to_string(state_number(state, "score"));
        const ExeResult verified = run_dorvane(dir, "--verify '" + replay.string() + "'");
        EXPECT_EQ(verified.exit_code, 0) << verified.err;
        EXPECT_EQ(verified.err, "");
        const std::string lines = verified.out;
        EXPECT_EQ(lines.rfind(std::string("mode: Game ") + (state_number(state, "game_mode") ? "B" : "A") + "\n", 0),
                  0u)
            << lines;
        EXPECT_NE(lines.find("\nstages: " + std::to_string(stage < 5 ? stage + 1 : 5) + " of 5\n"), std::string::npos)
            << lines;
        EXPECT_NE(lines.find("\nscore: " + score + "\n"), std::string::npos) << lines;
        EXPECT_NE(lines.find("\ntable: "), std::string::npos) << lines;
        EXPECT_NE(lines.find("\ndigest: " + fnv1a64(state) + "\n"), std::string::npos) << lines;

        const ExeResult claimed = run_dorvane(dir, "--verify '" + replay.string() + "' --score " + score);
        EXPECT_EQ(claimed.exit_code, 0);
        EXPECT_NE(claimed.out.find("\nclaim: " + score + " confirmed\n"), std::string::npos) << claimed.out;
        const std::string more = std::to_string(std::stol(score) + 10);
        const ExeResult refused = run_dorvane(dir, "--verify '" + replay.string() + "' --score " + more);
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_NE(refused.out.find("\nclaim: " + more + " refused\n"), std::string::npos) << refused.out;
    }
}

// One input moved changes the game: the digest differs, or the replay says
// the game no longer followed it (exit 1).
TEST(ReplayCorpus, VerifyTellsATamperedRecording)
{
    const fs::path dir = test_directory();
    const fs::path original = CORPUS / "game_a_mouse.replay";
    const std::string state = read_text_file(CORPUS / "game_a_mouse.state.json");
    std::string text = read_text_file(original);
    // The tenth click lands three stones to the right.
    size_t at = 0;
    for (int n = 0; n < 10; ++n)
        at = text.find(" - position ", at + 1);
    ASSERT_NE(at, std::string::npos);
    const size_t x_at = at + std::strlen(" - position ");
    const long x = std::strtol(text.c_str() + x_at, nullptr, 10);
    const size_t x_end = text.find(' ', x_at);
    text.replace(x_at, x_end - x_at, std::to_string(x < 160 ? x + 48 : x - 48));
    std::ofstream(dir / "tampered.replay") << text;
    const ExeResult verified = run_dorvane(dir, "--verify tampered.replay");
    const bool refused = verified.exit_code == 1;
    const bool other_digest = verified.out.find("\ndigest: " + fnv1a64(state) + "\n") == std::string::npos;
    EXPECT_TRUE(refused || other_digest) << verified.out << verified.err;
    EXPECT_NE(verified.exit_code, 2) << verified.err;
}

// The recorded games are of format 1, whose key numbers the reader
// translates. Written in today's format (the PC's key codes, as a recording
// made now holds them) each must end the same, and each key it types must
// be the key that this build's script gives for the same character.
TEST(ReplayCorpus, EveryRecordedGameEndsTheSameInTodaysFormat)
{
    const auto replays = corpus();
    ASSERT_FALSE(replays.empty()) << "no recorded games in " << CORPUS;
    const fs::path dir = test_directory();
    for (const fs::path& old_replay : replays) {
        SCOPED_TRACE(old_replay.filename().string());
        std::ifstream in(old_replay);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(line, REPLAY_MAGIC_FORMAT_1);
        std::ostringstream today;
        today << REPLAY_MAGIC << "\n";
        int keys = 0;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string time, origin, kind;
            uint32_t old_key = 0;
            if (!(words >> time >> origin >> kind) || (kind != "key-down" && kind != "key-up")) {
                today << line << "\n";
                continue;
            }
            ASSERT_TRUE(words >> old_key) << line;
            uint16_t key_id = 0;
            ASSERT_TRUE(replay_old_key(old_key, key_id)) << line;
            std::string rest;
            std::getline(words, rest);
            today << time << ' ' << origin << ' ' << kind << ' ' << key_id << rest << "\n";
            unsigned ascii = 0;
            KeyStroke typed;
            if (kind == "key-down" && std::istringstream(rest) >> ascii &&
                keymap_from_char(static_cast<char>(ascii), typed)) {
                EXPECT_EQ(key_id, typed.key_id) << line;
                ++keys;
            }
        }
        EXPECT_GT(keys, 0) << "the game types no key";
        const fs::path converted = dir / old_replay.filename();
        std::ofstream(converted) << today.str();
        expect_recorded_end(old_replay.stem().string(), replay_to_end(converted, dir), dir);
    }
}

// A change of the art alone (tests/replays/rerecord.sh --frames): the games
// keep their input; each must still end in its recorded state, and only its
// final frame is recorded anew.
TEST(ReplayCorpusRecorder, DISABLED_RecordFramesOnly)
{
    replay_every_recorded_game([](const std::string& stem, const ExeResult& result, const fs::path& dir) {
        ASSERT_EQ(result.exit_code, 0) << result.err;
        ASSERT_EQ(read_text_file(dir / (stem + ".json")), read_text_file(CORPUS / (stem + ".state.json")))
            << "the game no longer ends in its recorded state: record the games anew instead";
        std::ofstream(CORPUS / (stem + ".frame")) << frame_hash(dir / (stem + ".png")) << "\n";
    });
}

// ---- the recorder (run by tests/replays/rerecord.sh) ----------------------------

constexpr player::Plan PLANS[] = {
    {.name = "game_a_mouse", .seed = 1001},
    {.name = "game_b_training_keyboard", .seed = 2002, .game_b = true, .training = true, .keyboard_picks = true},
    {.name = "game_a_fm_pause_jokers",
     .seed = 3003,
     .pause_in_stage = 1,
     .jokers = 2,
     .toggle_music = true,
     .fm = true},
    {.name = "game_b_fm_menu_screens", .seed = 4004, .game_b = true, .show_highscores_first = true, .fm = true},
    {.name = "game_a_out_of_time", .seed = 5005, .surrender_stage = 2, .player_name = "BOB-1"},
};

player::SolvingPlayer* active_player = nullptr;
fs::path out_dir;
std::string plan_name;

uint64_t player_next()
{
    return active_player->next_us();
}
void player_run(uint64_t now_us)
{
    active_player->act(now_us);
}

void write_expected()
{
    const fs::path state = out_dir / (plan_name + ".state.json");
    if (std::FILE* out = std::fopen(state.c_str(), "w")) {
        write_state_json(out);
        std::fclose(out);
    }
    const fs::path png = out_dir / (plan_name + ".png.tmp");
    host_save_screenshot(png.c_str());
    std::ofstream(out_dir / (plan_name + ".frame")) << frame_hash(png) << "\n";
    fs::remove(png);
}

TEST(ReplayCorpusRecorder, DISABLED_RecordEveryPlan)
{
    const char* out = std::getenv("DORVANE_REPLAY_OUT");
    ASSERT_NE(out, nullptr) << "set DORVANE_REPLAY_OUT to the folder for the recordings";
    out_dir = out;
    for (const player::Plan& plan : PLANS) {
        SCOPED_TRACE(plan.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plan_name = plan.name;
            static char adlib[] = "ADLIB";
            static char program[] = "dorvane";
            static char* argv_fm[] = {program, adlib, nullptr};
            static char* argv_plain[] = {program, nullptr};
            const std::string record = (out_dir / (plan_name + ".replay")).string();
            const std::string hsc = (out_dir / (plan_name + ".hsc.none")).string();
            HostOptions options;
            options.headless = true;
            options.seed_given = true;
            options.seed = plan.seed;
            options.record_path = record.c_str();
            options.hsc_path = hsc.c_str();
            options.game_argc = plan.fm ? 2 : 1;
            options.game_argv = plan.fm ? argv_fm : argv_plain;
            host_options = options;
            active_player = new player::SolvingPlayer(plan);
            active_player->on_end = write_expected;
            machine_set_input_source_for_test(player_next, player_run);
            dorvane_main(host_options);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        fs::remove(out_dir / (std::string(plan.name) + ".hsc.none"));
        fs::remove(out_dir / (std::string(plan.name) + ".hsc.none.tmp"));
    }
}

}  // namespace

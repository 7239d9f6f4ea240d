// Start-up, the main menu, a game and the way out.
#include "flow/startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "devices/delay.h"
#include "devices/input_waits.h"
#include "devices/joystick.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/course_fingerprint.h"
#include "flow/game_options.h"
#include "flow/message_screens.h"
#include "flow/play_stage.h"
#include "flow/state_dump.h"
#include "flow/verify.h"
#include "gfx/geometry.h"
#include "gfx/picture.h"
#include "gfx/screen.h"
#include "pc/pc.h"
#include "pc/xdg_dirs.h"
#include "rules/board_dump.h"
#include "rules/game_state.h"
#include "rules/layouts.h"
#include "rules/random.h"
#include "rules/route.h"
#include "rules/solver.h"
#include "scores/highscore_screens.h"
#include "scores/highscore_table.h"
#include "sound/effects.h"
#include "sound/opl_player.h"

namespace {

constexpr const char* VERSION_TEXT = "dorvane 1.0.0\n";
constexpr const char* FM_ARGUMENT = "ADLIB";
constexpr int16_t TITLE_WAIT_MS = 30000;
constexpr int16_t JOKERS_PER_GAME = 2;
constexpr uint16_t SEED_MASK = 0xFFFF;
// The work block reserved at start-up and handed to the board drawing.
constexpr uint32_t work_buffer_size = 16;
// The highscore file when the command line names none.
constexpr const char* HIGHSCORE_FILE_DEFAULT = "dorvane.hsc";

constexpr const char* HELP_INTRO =
    "Usage: dorvane [OPTIONS] [ADLIB]\n"
    "A tile-matching puzzle: pair equal stones joined by a route of at most three\n"
    "straight segments, five stages against the clock. ADLIB (the only argument\n"
    "left after the options, any letter case) turns on FM music and effects.\n"
    "\n";
constexpr const char* HELP_KEYS =
    "\n"
    "Menu:  F1 Game A (professionals)  F2 Game B (beginners)  F3 highscores\n"
    "       F4 instructions  F5 training mode  F10 quit\n"
    "Play:  arrow keys move, Space or Enter marks, Backspace calls a joker,\n"
    "       mouse left button marks, right button calls a joker, P pause,\n"
    "       F10 surrender\n"
    "Anywhere: Alt-S music on/off, Alt-X quit\n"
    "Window:  Alt-Enter full screen on/off, F12 screenshot (dorvane-0001.png, ...)\n";

void write_help()
{
    std::fputs(HELP_INTRO, stdout);
    const OptionTable tables[] = {host_option_table(), game_option_table()};
    options_write_help(stdout, tables, 2);
    std::fputs(HELP_KEYS, stdout);
}

[[noreturn]] void abort_insufficient_memory()
{
    mouse_reset();
    tick_uninstall();
    enter_text_mode();
    std::fputs("insufficient memory\n", stdout);
    std::fputs("program aborted.\n", stdout);
    std::fflush(stdout);
    pc_exit(1);
}

void show_menu()
{
    game.screen = Screen::menu;
    show_menu_picture();
}

// The one place that decides which highscore file the game uses: a replay's
// own copy (or the file a test names); else the one --hsc names; else, started
// from the menu entry (--desktop), dorvane.hsc in the player's data
// directory, made on the first save; else the design's dorvane.hsc in the
// current directory. The machine learns it too, so that a recording keeps
// that file's table.
const char* highscore_file(const HostOptions& host, const GameOptions& options, bool& in_data_directory)
{
    in_data_directory = false;
    if (host.hsc_path)
        return host.hsc_path;
    if (options.hsc_path)
        return options.hsc_path;
    if (options.desktop) {
        static char data_file[SAFE_FILE_PATH_BYTES];
        if (xdg_user_file(XdgBase::data, HIGHSCORE_FILE_DEFAULT, data_file, sizeof data_file)) {
            in_data_directory = true;
            return data_file;
        }
        std::fputs(
            "dorvane: no data directory ($XDG_DATA_HOME and the home directory unknown); "
            "the highscores stay in dorvane.hsc\n",
            stderr);
    }
    return HIGHSCORE_FILE_DEFAULT;
}

// The table a continued game saves into once it is the player's again: the
// one a plain start would take (the replay's own copy served its replay).
struct LiveTable {
    const char* path = nullptr;
    bool in_data_directory = false;
};
LiveTable live_table;

void take_the_live_table()
{
    highscore_set_file(live_table.path, live_table.in_data_directory);
    highscore_keep_games(true);
}

}  // namespace

bool fm_requested(int argc, char** argv)
{
    if (argc != 2 || argv == nullptr || argv[1] == nullptr)
        return false;
    const char* arg = argv[1];
    const size_t length = std::strlen(FM_ARGUMENT);
    if (std::strlen(arg) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(arg[i])) != FM_ARGUMENT[i])
            return false;
    }
    return true;
}

int dorvane_main(const HostOptions& given)
{
    HostOptions options = given;
    bool in_data_directory = false;
    const GameOptions& game_side = game_options;
    options.hsc_path = highscore_file(given, game_side, in_data_directory);
    if (options.help) {
        write_help();
        return 0;
    }
    if (options.version) {
        std::fputs(VERSION_TEXT, stdout);
        return 0;
    }
    if (options.link_path)
        return host_print_link(options.link_path);
    if (game_side.dump_boards || game_side.solve) {
        uint16_t seed = options.seed;
        if (!options.seed_given) {
            // The seed the game itself would take: the machine's BIOS tick
            // count, read from a headless machine with no script.
            HostOptions machine = options;
            machine.headless = true;
            machine.open_backend = nullptr;
            machine.script_path = nullptr;
            machine.audio_out_path = nullptr;
            if (!host_start(machine))
                return 2;
            seed = static_cast<uint16_t>(pc_bios_tick_count() & SEED_MASK);
        }
        seed_random(seed);
        if (game_side.dump_boards)
            dump_boards(stdout);
        else
            solve_deals(stdout, game_side.solve_limit_s > 0.0 ? game_side.solve_limit_s : SOLVE_LIMIT_DEFAULT_S);
        std::fflush(stdout);
        return 0;
    }
    options.game_version = DORVANE_VERSION;
    options.game_fingerprint = DORVANE_COURSE_FINGERPRINT;
    if (!host_start(options))
        return 2;
    highscore_set_file(options.hsc_path, in_data_directory);
    highscore_keep_games(options.replay_path == nullptr);
    host_set_state_writer(write_state_json);
    pc_set_close_handler(shutdown);
    if (options.resume) {
        HostOptions live = given;
        live.hsc_path = nullptr;
        live_table.path = highscore_file(live, game_side, live_table.in_data_directory);
        pc_set_hand_over_handler(take_the_live_table);
    }
    if (options.verify)
        verify_set_up(options);
    program_entry(options.game_argc, options.game_argv);
}

void init_screen()
{
    enter_graphics_mode();
    palette_black();
    delay_calibrate();
    mouse_reset();
    mouse_set_range(mouse_range_x_min(screen_max_x()), mouse_range_y_min(screen_max_y()),
                    mouse_range_x_max(screen_max_x()), mouse_range_y_max(screen_max_y()));
    mouse_set_handler(BUTTON_EVENTS, nullptr);
    key_repeat_fast();
}

void program_entry(int argc, char** argv)
{
    game.fm_available = fm_requested(argc, argv) ? 1 : 0;
    wait_set_hot_keys(music_toggle, shutdown);
    tick_install();
    // Ctrl-Break and critical-error prompts: the machine's console ends
    // nothing on Ctrl-C or Ctrl-Break, and a failed file access simply
    // returns an error to the highscore code. Nothing to switch off.
    init_screen();
    game.work_buffer = static_cast<uint8_t*>(pc_far_alloc(work_buffer_size));
    if (game.work_buffer == nullptr)
        abort_insufficient_memory();

    game.screen = Screen::title;
    show_title_picture();
    wait_input_timed(TITLE_WAIT_MS);
    fade_out();

    game.music_on = 1;
    if (game.fm_available) {
        music_init();
        music_play(menu_song);
    }
    const uint16_t seed =
        host_options.seed_given ? host_options.seed : static_cast<uint16_t>(pc_bios_tick_count() & SEED_MASK);
    seed_random(seed);
    host_note_seed(seed);
    game.quit_requested = 0;
    game.stage_running = 0;
    joy_calibrate();
    load_highscores();
    main_menu();
}

// Training mode draws nothing of its own after the menu's flash: the words
// go beside the picture while it lasts (the window's title).
constexpr const char* TRAINING_MODE_WORDS = "Training mode";

void main_menu()
{
    for (;;) {
        game.training_mode = 0;
        pc_say_beside_picture("");
        show_menu();
        game.start_requested = 0;
        while (!game.start_requested) {
            switch (read_key()) {
            case KEY_ALT_S:
                music_toggle();
                break;
            case KEY_ALT_X:
                shutdown();
            case KEY_F1:
                game.game_mode = GAME_A;
                game.start_requested = 1;
                break;
            case KEY_F2:
                game.game_mode = GAME_B;
                game.start_requested = 1;
                break;
            case KEY_F3:
                show_highscores();
                show_menu();
                break;
            case KEY_F4:
                show_instructions();
                show_menu();
                break;
            case KEY_F5:
                // The flash is the only confirmation; a second F5 does nothing.
                if (!game.training_mode) {
                    game.training_mode = 1;
                    pc_say_beside_picture(TRAINING_MODE_WORDS);
                    flash_background();
                }
                break;
            case KEY_F10:
                game.start_requested = 1;
                game.quit_requested = 1;
                break;
            default:
                break;
            }
        }
        fade_out();
        if (game.quit_requested)
            shutdown();
        run_game();
    }
}

void run_game()
{
    // From here to its end the game is under way: a window game is kept for
    // --resume meanwhile (game over, the end and the table included).
    pc_set_game_under_way(true);
    game.score = 0;
    game.jokers_left = JOKERS_PER_GAME;
    game.stage = 0;
    while (game.stage < STAGES) {
        if (game.fm_available && game.music_on)
            music_play(stage_song);
        game.stage_running = 1;
        pc_set_stage_active(true);
        play_stage();
        game.stage_running = 0;
        pc_set_stage_active(false);
        if (game.fm_available && game.music_on)
            music_play(menu_song);
        if (game.time_left == 0 && game.remaining_stones != 0 && !game.memory_stage) {
            show_out_of_time();
            break;
        }
        if (game.training_mode)
            game.time_left = 0;
        show_stage_completed();
        game.stage = static_cast<int16_t>(game.stage + 1);
    }
    // However the fifth stage ended (also the memory stage running out of
    // time with stones left) the game is over: its score must reach the name
    // entry, or a good game would vanish from the table unrecorded.
    if (game.stage == STAGES)
        show_end_of_game();
    pc_set_game_under_way(false);
}

void shutdown()
{
    if (game.fm_available)
        music_shutdown();
    mouse_reset();
    tick_uninstall();
    enter_text_mode();
    key_repeat_normal();
    pc_exit(0);
}

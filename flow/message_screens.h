// The full-screen texts between the menu and the stages: the two instruction
// pages, the two stage-result screens, the password screen after every fifth
// stage and the end of the game. Each is drawn while the palette is black,
// faded in, held until the player gives any input, and faded out.
#pragma once

#include <cstdint>

// Instruction lines at (47, 35 + 11 line), without initials.
constexpr int16_t INSTRUCTIONS_X = 47;
constexpr int16_t INSTRUCTIONS_Y = 35;
constexpr int16_t INSTRUCTIONS_LINE_STEP = 11;
constexpr int INSTRUCTIONS_PAGE1_LINES = 13;
constexpr int INSTRUCTIONS_PAGE2_LINES = 12;

// The result screens: the big Y and the rest of the headline, the label
// column with its initials and the value column.
constexpr int16_t RESULT_BIG_INITIAL_Y = 46;
constexpr int16_t RESULT_HEADLINE_Y = 53;
constexpr int16_t RESULT_HEADLINE_DX = 10;      // from the big initial to the headline text
constexpr int16_t OUT_OF_TIME_INITIAL_DX = 10;  // the out-of-time headline stands 10 further right
constexpr int16_t RESULT_LABEL_X = 76;
constexpr int16_t RESULT_LABEL_Y = 77;
constexpr int16_t RESULT_LINE_STEP = 12;
constexpr int RESULT_LABEL_LINES = 6;
constexpr int16_t RESULT_VALUE_X = 185;

// The password screen's five lines at (76, 64 + 12 line).
constexpr int16_t PASSWORD_X = 76;
constexpr int16_t PASSWORD_Y = 64;
constexpr int PASSWORD_LINES = 5;
// The screen follows every fifth stage, up to the last level word.
constexpr int16_t PASSWORD_STAGE_LIMIT = 35;

// Ten points per second left; scores never pass 99999.
constexpr int32_t TIME_BONUS_PER_SECOND = 10;
constexpr int32_t SCORE_CAP = 99999;
// Every formatted value goes through a buffer of this size.
constexpr int MESSAGE_BUFFER_BYTES = 40;

// The texts, for the screens and for whoever checks what they show (the
// asset gallery previews the screens with them).
// The menu switches Training Mode on with F5 and quits with F10, and offers
// no password entry; page 1 says so, so that the page tells the player the
// keys that really work.
inline constexpr const char* INSTRUCTIONS_PAGE1[INSTRUCTIONS_PAGE1_LINES] = {
    "Welcome to DORVANE",
    "  Here are some instructions",
    "  which maybe useful",
    "    Game A  for professionals",
    "    Game B  for beginners",
    "    F5  activates Training Mode",
    "    F10  quit",
    "  Keys during the game",
    "    P  pause game",
    "    F10  surrender game",
    "",
    " Click to continue",
    "   or press Q to quit",
};

inline constexpr const char* INSTRUCTIONS_PAGE2[INSTRUCTIONS_PAGE2_LINES] = {
    "Welcome to DORVANE",
    "  Here are some additional",
    "  keys",
    "    SPACE to mark stone",
    "    BkSp  activate joker",
    "    ALT S toggle sound",
    "    ALT X terminate programm",
    "  Mouse Functions",
    "    Left button  mark stone",
    "    Right button activate joker",
    "",
    " Click to continue",
};

inline constexpr const char* OUT_OF_TIME_LABELS[RESULT_LABEL_LINES] = {
    "Your score is", "Stones turned", "Your rank is", "", "", "Click to continue",
};

inline constexpr const char* STAGE_COMPLETED_LABELS[RESULT_LABEL_LINES] = {
    "Your score is", "Time left", "", "Your new score", "Highscore rank", "Player rank",
};

constexpr const char* OUT_OF_TIME_HEADLINE = "ou are out of time !";
constexpr const char* STAGE_COMPLETED_HEADLINE = "ou completed this level !";
constexpr const char* PASSWORD_LEVEL_TEXT = "To continue at level";
constexpr const char* PASSWORD_WORD_TEXT = "The word is :";
inline constexpr const char* PASSWORD_MIDDLE_LINES[3] = {"     use the following", "     password", ""};
constexpr const char* TIMES_TEN_TEXT = "* 10";

// F4 in the menu: page 1; Q or q there skips page 2.
void show_instructions();
// A stage lost on time: the score, the stones turned and the rank; then the
// password screen, then the name entry when the score qualifies, else the
// highscore table.
void show_out_of_time();
// Every other end of a stage: the score, the time left and the time bonus
// (10 per second, the score capped at 99999), the new score with its table
// place and rank; then the password screen.
void show_stage_completed();
// After every fifth stage (the caller has faded out): the level and its word.
void show_password();
// After a cleared fifth stage: the name entry when the score qualifies, then
// the game-over picture.
void show_end_of_game();

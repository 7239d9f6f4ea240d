// TEMPORARY: declarations of operations that other parts of the game are
// still building. Each is called by its final name; whoever lands the real
// one deletes its line here and its stand-in in flow/interim_screens.cpp.
#pragma once

// Message and highscore screens.
void show_instructions();
void show_highscores();
void show_out_of_time();
void show_stage_completed();
void show_end_of_game();


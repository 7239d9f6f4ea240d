// TEMPORARY: declarations of operations that other parts of the game are
// still building. Each is called by its final name; whoever lands the real
// one deletes its line here and its stand-in in flow/interim_screens.cpp.
#pragma once

// The stage itself.
void play_stage();

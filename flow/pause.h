// The pause of a stage (P or p): every timed event frozen, the board hidden
// behind the pause picture until the player presses anything, then the play
// screen rebuilt with every timer's time to go kept.
#pragma once

void pause_stage();

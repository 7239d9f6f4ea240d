// try_connect searches with interrupts off, on the real virtual PC, and
// hands the caller's interrupt flag back as it found it.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "rules/route.h"
#include "tests/support/machine_fixture.h"

namespace {

class TryConnectOnTheMachine : public MachineTest {};

TEST_F(TryConnectOnTheMachine, LeavesTheInterruptFlagAsItWas)
{
    Board board{};
    const CellIndex a = make_cell(1, 2, 2);
    const CellIndex b = make_cell(1, 4, 9);
    board[a] = board[b] = 40;
    PathList path{};
    for (bool enabled : {true, false}) {
        if (enabled)
            pc_sti();
        else
            pc_cli();
        EXPECT_EQ(try_connect(board, a, b, path, GAME_A), 8);
        EXPECT_EQ(pc_interrupts_enabled(), enabled);
        board[make_cell(2, 2, 2)] = 41;  // covered: refused before the critical section
        EXPECT_EQ(try_connect(board, a, b, path, GAME_A), ROUTE_NONE);
        EXPECT_EQ(pc_interrupts_enabled(), enabled);
        board[make_cell(2, 2, 2)] = 0;
    }
    pc_sti();
}

}  // namespace

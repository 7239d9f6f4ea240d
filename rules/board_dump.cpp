/*
 * Prints the generated board of every stage in both modes as text, one heading and then the layers
 * from the bottom up.
 */
#include "rules/board_dump.h"

#include "rules/board_builder.h"
#include "rules/route.h"

void dump_boards(std::FILE* out)
{
    // One board serves all the rounds, since generate_board clears it before filling.
    static Board board;
    for (uint16_t mode : {GAME_A, GAME_B}) {
        for (int16_t stage = 0; stage < STAGES; ++stage) {
            generate_board(board, stage, mode);
            std::fprintf(out, "stage %d mode %c\n", stage, mode == GAME_B ? 'B' : 'A');
            // The last column ends its line, so each board takes 18 lines of 16 codes.
            for (int layer = 0; layer < LAYERS; ++layer)
                for (int row = 0; row < ROWS; ++row)
                    for (int column = 0; column < COLUMNS; ++column)
                        std::fprintf(out, "%d%c", board[make_cell(layer, row, column)],
                                     column == COLUMNS - 1 ? '\n' : ' ');
        }
    }
}

#include "rules/board_builder.h"

#include "rules/random.h"
#include "rules/route.h"

void fill_layer(Board& board, const LayerMask& mask, int layer, int unique_pairs, StoneCode start_code)
{
    // The work grid: a place not yet filled blocks routes, as a stone would.
    RouteGrid work = mask;
    std::array<int16_t, CELLS_PER_LAYER> places{};
    int16_t n = 0;
    for (int position = 0; position < CELLS_PER_LAYER; ++position)
        if (mask[position] != 0)
            places[n++] = static_cast<int16_t>(position);
    const int pairs = n / 2;

    PathList scratch{};
    StoneCode code = start_code;
    for (int i = 0; i < pairs; ++i) {
        const int16_t j = random_index(n);
        const int16_t first = places[j];
        for (int k = j; k < n - 1; ++k)
            places[k] = places[k + 1];
        --n;

        // The partner is the place with the longest route, the lowest index on
        // ties. When no remaining place can be reached the lowest remaining
        // place is taken, so that every place of the mask still gets a stone.
        int16_t partner_index = 0;
        int16_t longest = ROUTE_NONE;
        for (int16_t k = 0; k < n; ++k) {
            const int16_t length = find_route(work, first, places[k], scratch);
            if (length > longest) {
                longest = length;
                partner_index = k;
            }
        }
        const int16_t partner = places[partner_index];
        for (int k = partner_index; k < n - 1; ++k)
            places[k] = places[k + 1];
        --n;

        board[layer * CELLS_PER_LAYER + first] = code;
        board[layer * CELLS_PER_LAYER + partner] = code;
        work[first] = 0;
        work[partner] = 0;

        if (i < unique_pairs || i % 2 == 1)
            ++code;
    }
}

void generate_board(Board& board, int16_t stage, uint16_t game_mode)
{
    board.fill(0);
    const Layout& layout = stage_layout(stage);
    // Only Game B has its own column; every other mode plays by Game A's rules.
    const int column = game_mode == GAME_B ? 1 : 0;
    for (int layer = 0; layer < LAYERS; ++layer)
        fill_layer(board, layout.masks[layer], layer, layout.unique_pairs[column][layer], layout.start_code);
}

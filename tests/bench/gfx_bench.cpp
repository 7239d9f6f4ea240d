// The graphics primitives on their hot paths. The mouse handler moves the
// pointer on every movement (a put_block, a save_block and a draw_sprite with
// interrupts off), text is drawn glyph by glyph, and a picture is decoded
// while the screen is dark: each should cost microseconds, a picture well
// under a frame (14 ms).
#include <benchmark/benchmark.h>

#include "data/assets.h"
#include "gfx/picture.h"
#include "gfx/pointer.h"
#include "gfx/sprite_block.h"
#include "gfx/text.h"
#include "pc/machine.h"

namespace {

void BM_PointerMove(benchmark::State& state)
{
    machine_start_for_test(HostOptions{});
    pointer_show_at(100, 80);
    int16_t step = 0;
    for (auto _ : state) {
        step = static_cast<int16_t>((step + 1) % 64);
        pointer_move(static_cast<int16_t>(100 + step), static_cast<int16_t>(80 + step / 2));
        benchmark::ClobberMemory();
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_PointerMove);

void BM_DrawDotWithShadow(benchmark::State& state)
{
    machine_start_for_test(HostOptions{});
    for (auto _ : state) {
        draw_sprite(120, 60, dot_sprite());
        shade_sprite(120, 60, dot_shadow_sprite(2));
        benchmark::ClobberMemory();
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_DrawDotWithShadow);

void BM_DrawTextLine(benchmark::State& state)
{
    machine_start_for_test(HostOptions{});
    for (auto _ : state) {
        draw_text(20, 40, "Game A  for professionals");
        benchmark::ClobberMemory();
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_DrawTextLine);

void BM_DecodePausePicture(benchmark::State& state)
{
    machine_start_for_test(HostOptions{});
    for (auto _ : state) {
        show_picture(asset_span(PAUSE_PICTURE));
        benchmark::ClobberMemory();
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_DecodePausePicture)->Unit(benchmark::kMicrosecond);

}  // namespace

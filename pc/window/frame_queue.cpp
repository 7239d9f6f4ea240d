// Frames that changed, waiting for their wall moment. With audio the machine
// runs up to a device buffer's time ahead of the wall clock (see
// sdl_backend.cpp); a frame it draws meanwhile is kept here, with the DAC
// it goes with, and shown when the wall clock reaches its retrace, from the
// backend's wait (which wakes for it) or from the next present. Only when
// all the places are taken does a present wait for the oldest's moment.
#include <array>
#include <cstring>

#include "pc/window/window.h"

namespace {

constexpr size_t PLACES = 4;  // a buffer's lead holds three retraces and a part
constexpr size_t FRAME_BYTES = FRAME_W * FRAME_H;
constexpr size_t DAC_BYTES = 256 * 3;

struct Waiting {
    uint64_t due_wall_us = 0;
    std::array<uint8_t, FRAME_BYTES> frame{};
    std::array<uint8_t, DAC_BYTES> dac{};
};

struct FrameQueue {
    std::array<Waiting, PLACES> places{};
    size_t first = 0;
    size_t count = 0;
};
FrameQueue queue;

void show_first()
{
    const Waiting& oldest = queue.places[queue.first];
    window_show_frame(oldest.frame.data(), oldest.dac.data(), oldest.due_wall_us);
    queue.first = (queue.first + 1) % PLACES;
    --queue.count;
}

}  // namespace

void window_frame_queue_reset()
{
    queue.first = queue.count = 0;
}

bool window_frame_queue_empty()
{
    return queue.count == 0;
}

void window_frame_queue_push(const uint8_t* frame, const uint8_t* dac_rgb6, uint64_t due_wall_us)
{
    if (queue.count == PLACES) {
        const uint64_t wall = window_wall_us();
        const uint64_t due = queue.places[queue.first].due_wall_us;
        if (due > wall)
            SDL_Delay(static_cast<uint32_t>((due - wall + US_PER_MS - 1) / US_PER_MS));
        show_first();
    }
    Waiting& place = queue.places[(queue.first + queue.count) % PLACES];
    place.due_wall_us = due_wall_us;
    std::memcpy(place.frame.data(), frame, FRAME_BYTES);
    std::memcpy(place.dac.data(), dac_rgb6, DAC_BYTES);
    ++queue.count;
}

uint64_t window_frame_queue_show_due(uint64_t wall_us)
{
    while (queue.count > 0 && queue.places[queue.first].due_wall_us <= wall_us + FRAME_DUE_SLACK_US)
        show_first();
    return queue.count > 0 ? queue.places[queue.first].due_wall_us : 0;
}

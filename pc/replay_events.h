// The lines of a replay held in memory while it plays (pc/replay_file.h),
// 16 bytes each, in blocks that are never moved: the largest replay accepted
// (REPLAY_MAX_EVENTS lines) takes 32 MiB and no more, at no moment of its
// reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/replay_file.h"

// The most lines of input, wake and mark a replay may hold: hours of play in
// a window with the mouse moving all the time.
constexpr size_t REPLAY_MAX_EVENTS = 2'000'000;
// The largest time and idle number a line may hold (far beyond any game).
constexpr uint64_t REPLAY_MAX_TIME_US = (uint64_t{1} << 48) - 1;
constexpr uint64_t REPLAY_MAX_IDLE = UINT32_MAX;

class ReplayEvents {
public:
    // Appends a line (its time and idle within the limits above, its values
    // within the ranges of its kind); false when REPLAY_MAX_EVENTS are held.
    bool push(const ReplayLine& line);
    ReplayLine at(size_t index) const;
    size_t size() const { return count_; }
    void clear();

private:
    // One line:
    //   | bytes  | field                                          |
    //   |--------|------------------------------------------------|
    //   | 0..3   | at_us, low 32 bits                             |
    //   | 4..5   | at_us, high 16 bits                            |
    //   | 6      | what (ReplayLineKind)                          |
    //   | 7      | the input's kind (HostInputKind)               |
    //   | 8..11  | idle                                           |
    //   | 12..15 | key_id, ascii, scan; or a and b, 16 bits each  |
    struct Packed {
        uint32_t at_low;
        uint16_t at_high;
        uint8_t what;
        uint8_t kind;
        uint32_t idle;
        uint16_t first;
        uint16_t second;
    };
    static_assert(sizeof(Packed) == 16);
    static constexpr size_t BLOCK_EVENTS = 65536;  // 1 MiB a block
    using Block = std::array<Packed, BLOCK_EVENTS>;

    std::vector<std::unique_ptr<Block>> blocks_;
    size_t count_ = 0;
};

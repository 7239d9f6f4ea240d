// A replay's lines in memory: packed, so that a file of the largest size
// accepted holds few enough of them (pc/replay_events.h).
#include "pc/replay_events.h"

bool ReplayEvents::push(const ReplayLine& line)
{
    if (count_ >= REPLAY_MAX_EVENTS)
        return false;
    if (count_ == blocks_.size() * BLOCK_EVENTS) {
        blocks_.reserve(REPLAY_MAX_EVENTS / BLOCK_EVENTS + 1);
        blocks_.push_back(std::unique_ptr<Block>(new Block));
    }
    Packed& packed = (*blocks_[count_ / BLOCK_EVENTS])[count_ % BLOCK_EVENTS];
    packed.at_low = static_cast<uint32_t>(line.at_us);
    packed.at_high = static_cast<uint16_t>(line.at_us >> 32);
    packed.what = static_cast<uint8_t>(line.what);
    packed.kind = static_cast<uint8_t>(line.input.kind);
    packed.idle = static_cast<uint32_t>(line.idle);
    const bool key = line.input.kind == HostInputKind::key_down || line.input.kind == HostInputKind::key_up;
    if (key) {
        packed.first = line.input.key_id;
        packed.second = static_cast<uint16_t>(line.input.ascii | line.input.scan << 8);
    } else {
        packed.first = static_cast<uint16_t>(static_cast<int16_t>(line.input.a));
        packed.second = static_cast<uint16_t>(static_cast<int16_t>(line.input.b));
    }
    ++count_;
    return true;
}

ReplayLine ReplayEvents::at(size_t index) const
{
    const Packed& packed = (*blocks_[index / BLOCK_EVENTS])[index % BLOCK_EVENTS];
    ReplayLine line;
    line.at_us = uint64_t{packed.at_low} | uint64_t{packed.at_high} << 32;
    line.idle = packed.idle;
    line.what = static_cast<ReplayLineKind>(packed.what);
    line.input = HostInput{static_cast<HostInputKind>(packed.kind)};
    const bool key = line.input.kind == HostInputKind::key_down || line.input.kind == HostInputKind::key_up;
    if (key) {
        line.input.key_id = packed.first;
        line.input.ascii = static_cast<uint8_t>(packed.second & 0xFF);
        line.input.scan = static_cast<uint8_t>(packed.second >> 8);
    } else {
        line.input.a = static_cast<int16_t>(packed.first);
        line.input.b = static_cast<int16_t>(packed.second);
    }
    return line;
}

void ReplayEvents::clear()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    count_ = 0;
}

// The log of what is heard (pc/sound_log.h): a ring of one writer and one
// reader. The writer publishes an event with a release store of its
// position after filling it; the reader acquires that position before it
// reads the event, and gives the place back the same way.
#include "pc/sound_log.h"

bool sound_log_push(SoundLog& log, const SoundEvent& event)
{
    const uint64_t written = log.written.load(std::memory_order_relaxed);
    if (written - log.taken.load(std::memory_order_acquire) >= SOUND_LOG_EVENTS)
        return false;
    log.ring[written % SOUND_LOG_EVENTS] = event;
    log.written.store(written + 1, std::memory_order_release);
    return true;
}

const SoundEvent* sound_log_peek(const SoundLog& log)
{
    const uint64_t taken = log.taken.load(std::memory_order_relaxed);
    if (taken == log.written.load(std::memory_order_acquire))
        return nullptr;
    return &log.ring[taken % SOUND_LOG_EVENTS];
}

void sound_log_pop(SoundLog& log)
{
    log.taken.store(log.taken.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

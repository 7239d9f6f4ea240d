// One render of the mix from the log (pc/mix_render.h).
#include "pc/mix_render.h"

#include "pc/backend.h"
#include "pc/clock.h"

#include <algorithm>

uint64_t mix_samples_at(uint64_t t_us)
{
    return t_us * AUDIO_RATE_HZ / US_PER_SECOND;
}

void mix_hear(const AudioSources& sources, const SoundEvent& event)
{
    if (event.change == SoundChange::chip_write)
        sources.chip_hear(event);
    else
        sources.speaker_hear(event);
}

void mix_render_into(MixRender& render, const AudioSources& sources, int16_t* out, size_t count)
{
    sources.chip_render(out, count);
    render.card_output.run(out, count);
    for (size_t i = 0; i < count; ++i)
        out[i] = audio_chip_gain(out[i]);
    sources.speaker_add(out, render.rendered_samples, count);
    render.rendered_samples += count;
}

size_t mix_render_from_log(MixRender& render, const AudioSources& sources, SoundLog& log, uint64_t limit_samples,
                           int16_t* out, size_t count)
{
    size_t done = 0;
    while (done < count && render.rendered_samples < limit_samples) {
        const SoundEvent* event = sound_log_peek(log);
        if (event && mix_samples_at(event->at_us) <= render.rendered_samples) {
            mix_hear(sources, *event);
            sound_log_pop(log);
            continue;
        }
        uint64_t end = std::min(limit_samples, render.rendered_samples + (count - done));
        if (event)
            end = std::min(end, mix_samples_at(event->at_us));
        const auto n = static_cast<size_t>(std::min<uint64_t>(end - render.rendered_samples, MIX_CHUNK_SAMPLES));
        mix_render_into(render, sources, out + done, n);
        done += n;
    }
    return done;
}

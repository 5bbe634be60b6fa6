/*
 * Reads the host's tempo and turns a tempo-division index into milliseconds at a given tempo.
 */
#include "dsp/modules/TempoSync.h"

#include "parameters/SyncDivisions.h"

#include <cmath>

namespace quorin
{
double getHostTempo(const juce::AudioProcessor& processor)
{
    // Any missing step, or a tempo that is not both finite and positive, falls through to
    // defaultTempo.
    if (auto* playHead = processor.getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite(*bpm) && *bpm > 0.0)
                    return *bpm;

    return defaultTempo;
}

float getDivisionMilliseconds(float divisionValue, double tempo)
{
    const auto& factors = afw::parameters::sync_divisions::factors;
    // The index is truncated, then clamped into the table; a factor of 1 at 120 bpm gives 1 × 0.5
    // × 1000 = 500 ms.
    const auto index = juce::jlimit(0, static_cast<int>(factors.size()) - 1, static_cast<int>(divisionValue));
    const auto quarterNotes = static_cast<double>(factors[static_cast<std::size_t>(index)]);
    return static_cast<float>(quarterNotes * (60.0 / tempo) * 1000.0);
}
} // namespace quorin

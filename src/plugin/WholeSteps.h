#pragma once

#include "dsp/ControlGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace quorin
{
// The engine meets the stream in whole steps of the control grid only: what
// the host's blocks bring is gathered until a step is whole, and the output
// goes out one step later. So every block the engine runs starts and ends on
// the grid, whatever lengths the host's blocks have, and nothing it decides
// once per step can fall elsewhere: the output is the same bit for bit however
// the host cuts the stream. The price is one step of latency. Nothing
// allocates after prepare().
class WholeSteps
{
public:
    static constexpr int latency = ControlGrid::spacing;
    static constexpr int numChannels = 2;

    // Room for host pieces of up to `maximumHostBlock` samples; empties
    // everything, and the output starts one step of silence late.
    void prepare(int maximumHostBlock);
    void reset() noexcept;

    // The longest block the engine is handed.
    int maximumEngineBlock() const noexcept { return maximumHost + ControlGrid::spacing - 1; }

    // Where the host's next samples go, behind those still gathered.
    double* mainInput(int channel) noexcept { return main.getWritePointer(channel, gathered); }
    float* sideInput(int channel) noexcept { return side.getWritePointer(channel, gathered); }

    // Takes `numSamples` samples just written; answers how many whole steps'
    // samples are now gathered, for the engine to run in place.
    int take(int numSamples) noexcept;
    juce::dsp::AudioBlock<double> mainSteps(int numSamples) noexcept;
    juce::dsp::AudioBlock<const float> sideSteps(int numSamples, int channels) const noexcept;

    // The engine has run the `numSamples` gathered first: they go to the
    // output, and what is left of a step is kept at the front.
    void processed(int numSamples) noexcept;

    // The next `numSamples` of the output, one step late, into `numOutputs`
    // channels (at most two) from `start` on.
    void readOutput(juce::AudioBuffer<float>& destination, int numOutputs, int start, int numSamples) noexcept;

private:
    int maximumHost = 0;
    int gathered = 0;
    juce::AudioBuffer<double> main;
    juce::AudioBuffer<float> side;
    juce::AudioBuffer<double> output;
    juce::AbstractFifo outputFifo{1};
};
} // namespace quorin

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace test
{
// A host thread that automates every parameter of a processor (the host's bypass left alone) with
// random values until stopped: a round of every parameter, then `pause` (none: as fast as it can).
// A host sends its automation once per audio block; an editor open meanwhile takes each round's
// changes on the message thread, which on Linux handles posted messages until none is left, so a
// round must not come faster than the editor can take it.
class AutomationThread
{
public:
    explicit AutomationThread(juce::AudioProcessor& processorToAutomate, std::uint32_t seed = 23,
                              std::chrono::microseconds pause = {})
        : processor(processorToAutomate)
        , pauseBetweenRounds(pause)
        , thread([this, seed] { run(seed); })
    {
    }

    ~AutomationThread() { stop(); }

    AutomationThread(const AutomationThread&) = delete;
    AutomationThread& operator=(const AutomationThread&) = delete;

    void stop()
    {
        keepRunning = false;
        if (thread.joinable())
            thread.join();
    }

    int roundsDone() const { return rounds.load(); }

private:
    void run(std::uint32_t seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
        while (keepRunning.load())
        {
            for (auto* parameter : processor.getParameters())
                if (parameter != processor.getBypassParameter())
                    parameter->setValue(anyValue(random));
            ++rounds;
            if (pauseBetweenRounds.count() > 0)
                std::this_thread::sleep_for(pauseBetweenRounds);
            else
                std::this_thread::yield();
        }
    }

    juce::AudioProcessor& processor;
    const std::chrono::microseconds pauseBetweenRounds;
    std::atomic<bool> keepRunning{true};
    std::atomic<int> rounds{0};
    std::thread thread;
};
} // namespace test

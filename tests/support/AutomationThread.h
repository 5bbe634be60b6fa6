#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <random>
#include <thread>

namespace test
{
// A host thread that automates every parameter of a processor (the host's bypass left alone) with
// random values, as fast as it can, until stopped.
class AutomationThread
{
public:
    explicit AutomationThread(juce::AudioProcessor& processorToAutomate, std::uint32_t seed = 23)
        : processor(processorToAutomate)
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
            std::this_thread::yield();
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> keepRunning{true};
    std::atomic<int> rounds{0};
    std::thread thread;
};
} // namespace test

// How long the thread that restores a session is held by a session refused for its shape: elements
// nested or spread far beyond what a session of ours holds, from tens of kilobytes to tens of
// megabytes, and a document whose fault shows only at its very end (its root never closes after 30 MB
// of comment), which is read through once. Beside them, restoring a real session. Argument: the case.

#include "plugin/PluginProcessor.h"
#include "support/SessionChunks.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <string>

namespace
{
constexpr int megabytes = 1 << 20;

std::string realSessionText()
{
    Template01AudioProcessor source;
    juce::MemoryBlock chunk;
    source.getStateInformation(chunk);
    return std::string(static_cast<const char*>(chunk.getData()) + 8, chunk.getSize() - 9);
}

// Case `index`: the deep open, deep closed and wide sessions of the tests, the same three at tens of
// megabytes, the session whose root never closes, and a real one. Built for one case at a time.
test::SessionText session(int index)
{
    if (index < 6)
    {
        const auto large = index >= 3;
        auto built = test::deepAndWideSessions(large ? 10 * megabytes : 28000, large ? 8 * megabytes : 200000);
        auto chosen = std::move(built[static_cast<size_t>(index % 3)]);
        if (large)
            chosen.name += " (" + std::to_string(chosen.text.size() / megabytes) + " MB)";
        return chosen;
    }
    if (index == 6)
        return {"root never closed after 30 MB of comment",
                "<quorinVornaltParameters><!--" + std::string(30 * megabytes, 'x') + "-->"};
    return {"real session (restored)", realSessionText()};
}

void BM_RestoreSession(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto chosen = session(static_cast<int>(state.range(0)));
    const auto chunk = test::wrapSessionText(chosen.text);
    Template01AudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    state.SetLabel(chosen.name + ", " + std::to_string(chunk.getSize() / 1024) + " KB");
}
} // namespace

BENCHMARK(BM_RestoreSession)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// How long the thread that restores a session is held by a session refused: elements nested or spread
// far beyond what a session of ours holds, from tens of kilobytes to tens of megabytes, the same with
// an overlong '<', a value of a million references or of 10 MB, an element of 40,000 attributes and
// one of 125,000 attributes with short names (under the size limit), a
// document whose fault shows only at its very end (its root never closes after 30 MB of comment), and
// the largest text that is read through to its end. Beside them, restoring a real session. Argument:
// the case.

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
// megabytes, the session whose root never closes, a real one, then the blocks of a damaged or
// hostile session file. Built for one case at a time.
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
    const auto real = realSessionText();
    if (index == 7)
        return {"real session (restored)", real};
    if (index == 8)
        return {"overlong '<', 28000 levels",
                test::deepAndWideSessions(28000, 0, test::overlongOpen, test::overlongClose)[0].text};
    if (index == 9)
        return {"1M &amp; in a value", test::withParameterValue(real, "mix", test::repeated("&amp;", megabytes))};
    if (index == 10)
    {
        std::string attributes;
        for (int i = 0; i < 40000; ++i)
            attributes += " a" + std::to_string(i) + "=\"0\"";
        return {"40000 attributes on one element", test::insertedBefore(real, " id=\"mix\"", attributes)};
    }
    if (index == 13)
        return {"125000 attributes with short names on one element",
                test::insertedBefore(real, " id=\"mix\"", test::shortAttributes(125000))};
    if (index == 11)
        return {"10 MB value", test::withParameterValue(real, "mix", std::string(10 * megabytes, '5'))};
    // The largest text that is read through: a value of references that fills it, refused at its end.
    const auto fill = (megabytes - real.size()) / 5;
    return {"&amp; filling the size limit",
            test::withParameterValue(real, "mix", test::repeated("&amp;", static_cast<int>(fill)))};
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

BENCHMARK(BM_RestoreSession)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

// Resident memory of prepared plug-in instances, measured as a host sees it.
//
// Each measurement runs in a fresh child process (this program started again
// with --rate and --scenario), so that memory freed by an earlier measurement
// cannot be reused and hide what a new instance costs. A child creates four
// processors (stereo in and out, stereo side-chain), prepares them, processes
// audio and reports the growth of its resident set divided by four; what the
// first instance sets up once for all (static tables, JUCE's singletons) is
// shared out over the four, as it is over a host's instances.
//
// Scenarios:
//   idle     the Detune and side-chain Detune switches off since preparation; one block
//   engaged  both switches on under a loud key for 21 s, so that both tapes have
//            been written all round
//   touch    one instance, both stages engaged: the minor page faults per second
//            of recording while the tapes are written for the first time, and
//            the time that costs, against a second pass over written tapes
//
// With no arguments it runs every scenario at 48, 96 and 192 kHz and prints a
// table; --json prints the same figures as JSON (for scripts/bench-report.py).
// A second table gives the idle scenario at 48 kHz for hosts that announce a
// larger maximum block size than the 512 samples they send (--block N sets the
// announced maximum of a child): the processor is prepared for no more than
// its largest prepared block, whatever the announcement.

#include "../FreshProcess.h"
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if JUCE_LINUX
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#endif

namespace
{
constexpr int numInstances = 4;
constexpr int blockSize = 512;
constexpr double engagedSeconds = 21.0;
constexpr double touchSeconds = 20.0;
const double rates[] = {48000.0, 96000.0, 192000.0};
const int announcedBlockSizes[] = {512, 4096, 65536, 1 << 20, 2147483647};
constexpr double megabyte = 1.0e6;

#if JUCE_LINUX
long minorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1.0e-9 * static_cast<double>(now.tv_nsec);
}

// What the kernel takes to back one fresh page on its first write, averaged
// over a large region.
double secondsPerFirstTouch()
{
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t numPages = 16384;
    auto* memory = static_cast<char*>(
        mmap(nullptr, numPages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (memory == MAP_FAILED)
        return 0.0;
    madvise(memory, numPages * pageSize, MADV_NOHUGEPAGE);
    const auto start = threadSeconds();
    for (std::size_t page = 0; page < numPages; ++page)
        memory[page * pageSize] = 1;
    const auto elapsed = threadSeconds() - start;
    munmap(memory, numPages * pageSize);
    return elapsed / static_cast<double>(numPages);
}
#endif

void setParameter(Template01AudioProcessor& processor, const juce::String& id, float value)
{
    test::setParameter(processor.apvts, id, value);
}

// Two channels of noise on the main bus, and on the side-chain a square key
// loud enough to engage the side-chain Detune at its default bias.
class HostBlock
{
public:
    HostBlock()
        : buffer(4, blockSize)
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample(0, i, noise(random));
            buffer.setSample(1, i, noise(random));
            const auto key = i % 64 < 32 ? 0.8f : -0.8f;
            buffer.setSample(2, i, key);
            buffer.setSample(3, i, key);
        }
        source.makeCopyOf(buffer);
    }

    void process(Template01AudioProcessor& processor)
    {
        buffer.makeCopyOf(source, true);
        processor.processBlock(buffer, midi);
    }

private:
    juce::AudioBuffer<float> buffer, source;
    juce::MidiBuffer midi;
};

std::unique_ptr<Template01AudioProcessor> makeInstance(double rate, bool engaged, int announcedBlockSize = blockSize)
{
    auto processor = std::make_unique<Template01AudioProcessor>();
    setParameter(*processor, "detune", engaged ? 1.0f : 0.0f);
    setParameter(*processor, "sidechainDetune", engaged ? 1.0f : 0.0f);
    processor->setRateAndBufferSizeDetails(rate, announcedBlockSize);
    processor->prepareToPlay(rate, announcedBlockSize);
    return processor;
}

int blocksFor(double seconds, double rate)
{
    return static_cast<int>(std::ceil(seconds * rate / blockSize));
}

// Resident megabytes per instance after the scenario.
double measureInstances(double rate, bool engaged, int announcedBlockSize)
{
#if JUCE_LINUX
    HostBlock block;
    const auto before = bench::residentBytes();
    std::vector<std::unique_ptr<Template01AudioProcessor>> instances;
    for (int i = 0; i < numInstances; ++i)
        instances.push_back(makeInstance(rate, engaged, announcedBlockSize));

    const auto numBlocks = engaged ? blocksFor(engagedSeconds, rate) : 1;
    for (auto& instance : instances)
        for (int i = 0; i < numBlocks; ++i)
            block.process(*instance);

    return (bench::residentBytes() - before) / numInstances / megabyte;
#else
    juce::ignoreUnused(rate, engaged, announcedBlockSize);
    return 0.0;
#endif
}

struct TouchCost
{
    double faultsPerSecond = 0.0;       // minor faults per second of audio, first pass minus second
    double secondsPerFault = 0.0;       // measured on a fresh region
    double extraSecondsPerSecond = 0.0; // first pass minus second pass, per second of audio
};

TouchCost measureFirstTouch(double rate)
{
    TouchCost cost;
#if JUCE_LINUX
    HostBlock block;
    auto instance = makeInstance(rate, true);
    const auto numBlocks = blocksFor(touchSeconds, rate);

    // Time on this thread's clock, user and system (where the faults are
    // served) together, so that other processes on the machine count less.
    const auto runPass = [&](long& faults)
    {
        const auto faultsBefore = minorFaultsOfThisThread();
        const auto start = threadSeconds();
        for (int i = 0; i < numBlocks; ++i)
            block.process(*instance);
        faults = minorFaultsOfThisThread() - faultsBefore;
        return threadSeconds() - start;
    };

    long firstFaults = 0, secondFaults = 0;
    const auto first = runPass(firstFaults);
    const auto second = runPass(secondFaults);
    cost.faultsPerSecond = static_cast<double>(firstFaults - secondFaults) / touchSeconds;
    cost.extraSecondsPerSecond = (first - second) / touchSeconds;
    cost.secondsPerFault = secondsPerFirstTouch();
#else
    juce::ignoreUnused(rate);
#endif
    return cost;
}

int runChild(double rate, const std::string& scenario, int announcedBlockSize)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (scenario == "touch")
    {
        const auto cost = measureFirstTouch(rate);
        std::printf("%.3f %.9f %.9f\n", cost.faultsPerSecond, cost.secondsPerFault, cost.extraSecondsPerSecond);
    }
    else
    {
        std::printf("%.3f\n", measureInstances(rate, scenario == "engaged", announcedBlockSize));
    }
    return 0;
}

std::vector<double> runInChild(double rate, const std::string& scenario, int announcedBlockSize = blockSize)
{
    std::vector<double> values;
    const auto output = juce::StringArray::fromTokens(
        bench::runSelfInChild({"--rate", juce::String(rate, 0), "--scenario", juce::String(scenario), "--block",
                               juce::String(announcedBlockSize)}),
        " \n", "");
    for (const auto& token : output)
        if (token.isNotEmpty())
            values.push_back(token.getDoubleValue());
    return values;
}

int runAll(bool json)
{
    struct Row
    {
        double rate, idle, engaged;
        TouchCost touch;
    };
    std::vector<Row> rows;
    for (const auto rate : rates)
    {
        Row row{rate, 0.0, 0.0, {}};
        const auto idle = runInChild(rate, "idle");
        const auto engaged = runInChild(rate, "engaged");
        const auto touch = runInChild(rate, "touch");
        if (idle.size() != 1 || engaged.size() != 1 || touch.size() != 3)
        {
            std::cerr << "a measurement at " << rate << " Hz failed\n";
            return 1;
        }
        row.idle = idle[0];
        row.engaged = engaged[0];
        row.touch = {touch[0], touch[1], touch[2]};
        rows.push_back(row);
    }

    std::vector<std::pair<int, double>> announcedRows;
    for (const auto announced : announcedBlockSizes)
    {
        const auto idle = runInChild(48000.0, "idle", announced);
        if (idle.size() != 1)
        {
            std::cerr << "a measurement with a maximum of " << announced << " samples announced failed\n";
            return 1;
        }
        announcedRows.emplace_back(announced, idle[0]);
    }

    if (json)
    {
        std::printf("[\n");
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            std::printf("  {\"rate\": %.0f, \"idle_mb\": %.3f, \"engaged_mb\": %.3f, \"faults_per_second\": %.3f, "
                        "\"seconds_per_fault\": %.9f, \"extra_seconds_per_second\": %.9f}%s\n",
                        r.rate, r.idle, r.engaged, r.touch.faultsPerSecond, r.touch.secondsPerFault,
                        r.touch.extraSecondsPerSecond, ",");
        }
        // The idle figures by announced maximum follow, at 48 kHz.
        for (std::size_t i = 0; i < announcedRows.size(); ++i)
            std::printf("  {\"rate\": 48000, \"announced_block_size\": %d, \"idle_mb\": %.3f}%s\n",
                        announcedRows[i].first, announcedRows[i].second, i + 1 < announcedRows.size() ? "," : "");
        std::printf("]\n");
        return 0;
    }

    std::printf("Resident memory per prepared instance (four instances, stereo with side-chain, %d-sample blocks)\n\n",
                blockSize);
    std::printf("| sample rate | Detune switches off | both Detunes run > 20 s | first writes to the tapes: "
                "page faults per s | time per fault | so per s of recording | measured: first pass - second "
                "pass, per s |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& r : rows)
        std::printf("| %.0f kHz | %.1f MB | %.1f MB | %.0f | %.1f us | %.0f us (%.2f %% of one core) | %.0f us |\n",
                    r.rate / 1000.0, r.idle, r.engaged, r.touch.faultsPerSecond, r.touch.secondsPerFault * 1.0e6,
                    r.touch.faultsPerSecond * r.touch.secondsPerFault * 1.0e6,
                    r.touch.faultsPerSecond * r.touch.secondsPerFault * 100.0, r.touch.extraSecondsPerSecond * 1.0e6);

    std::printf("\nResident memory per prepared instance by the announced maximum block size (48 kHz, Detune "
                "switches off, %d-sample blocks sent)\n\n",
                blockSize);
    std::printf("| announced maximum | resident |\n|---|---|\n");
    for (const auto& [announced, megabytes] : announcedRows)
        std::printf("| %d | %.1f MB |\n", announced, megabytes);
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    double rate = 0.0;
    int announcedBlockSize = blockSize;
    std::string scenario;
    bool json = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--rate" && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else if (argument == "--scenario" && i + 1 < argc)
            scenario = argv[++i];
        else if (argument == "--block" && i + 1 < argc)
            announcedBlockSize = std::atoi(argv[++i]);
        else if (argument == "--json")
            json = true;
        else
        {
            std::cerr << "usage: " << argv[0] << " [--json] | --rate HZ --scenario idle|engaged|touch [--block N]\n";
            return 2;
        }
    }

    if (rate > 0.0 && !scenario.empty())
        return runChild(rate, scenario, announcedBlockSize);
    return runAll(json);
}

// How quickly the plug-in's window opens and follows a drag of its corner, measured as a host on
// Linux shows it: the processor's own createEditor() on the message thread, then a paint of the
// whole window into an RGB image of the window's size in physical pixels (the backing image of an
// X11 window), with the display's scale as a transform.
//
// Each case runs in a fresh child process (this program started again with --case), so that the
// first window of a process is really the first: nothing decoded, cached or paged in before.
//
//   first    the processor is made and its first window opened at once, as a host that opens the
//            window on insertion does; then ten more windows, one after another
//   drag     a window at 1x dragged by its corner to 3x in 31 steps (a resize and a paint of the
//            whole window per step), then left alone until it has settled
//   presets  a window at 1x opened over a preset tree of 10,000 presets in 100 folders, and over a
//            small tree with a link to "/" in it (a user who links a huge folder in), and over a
//            pack whose folders nest 1000 deep
//   memory   the resident memory a window at 3x on a display at scale 2 adds to its process, and
//            what a second window at that size adds (another instance's, the first still open),
//            with the time each takes to open
//
// With no arguments it runs every case --runs times (3 unless told) and prints the best run of each
// figure as tables; --json prints the same figures as JSON.

#include "../FreshProcess.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/TemporaryDataHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Editor = Template01AudioProcessorEditor;
using Clock = std::chrono::steady_clock;

constexpr int laterOpens = 10;
constexpr int dragSteps = 31;
constexpr double megabyte = 1.0e6;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window's backing image at a display scale, big enough for the largest window, and a paint
// of the whole window into it as the window's peer does.
class Screen
{
public:
    explicit Screen(int displayScale)
        : scale(displayScale)
        , image(juce::Image::RGB, 3 * Editor::designWidth * displayScale, 3 * Editor::designHeight * displayScale, true,
                juce::SoftwareImageType())
    {
    }

    void paint(juce::Component& window)
    {
        juce::Graphics g(image);
        g.reduceClipRegion(0, 0, window.getWidth() * scale, window.getHeight() * scale);
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale)));
        window.paintEntireComponent(g, true);
    }

    // Writes the whole image, so that its memory is resident before a measurement starts.
    void touchEveryPixel() { image.clear(image.getBounds(), juce::Colours::white); }

    const int scale;

private:
    juce::Image image;
};

void storeWindowScale(Template01AudioProcessor& processor, double scale)
{
    processor.apvts.state.setProperty(Editor::scaleFactorId, scale, nullptr);
}

// Milliseconds to open a window (createEditor) and paint it once, and the window.
struct Opened
{
    double construction = 0.0, paint = 0.0;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};

Opened open(Template01AudioProcessor& processor, Screen& screen)
{
    Opened opened;
    auto start = Clock::now();
    opened.window.reset(processor.createEditor());
    opened.construction = millisecondsSince(start);

    start = Clock::now();
    screen.paint(*opened.window);
    opened.paint = millisecondsSince(start);
    return opened;
}

// Figures by name, as a child prints them: one "name value" per line.
using Figures = std::map<std::string, double>;

void print(const Figures& figures)
{
    for (const auto& [name, value] : figures)
        std::printf("%s %.3f\n", name.c_str(), value);
}

// `windowScale` times the design size on a display at `displayScale`.
Figures measureOpening(double windowScale, int displayScale)
{
    Figures figures;
    Screen screen(displayScale);
    Template01AudioProcessor processor;
    storeWindowScale(processor, windowScale);

    auto first = open(processor, screen);
    figures["first_ms"] = first.construction + first.paint;
    figures["first_construction_ms"] = first.construction;
    first.window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    std::vector<double> later;
    for (int i = 0; i < laterOpens; ++i)
    {
        auto opened = open(processor, screen);
        later.push_back(opened.construction + opened.paint);
        opened.window.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    std::sort(later.begin(), later.end());
    figures["later_median_ms"] = later[later.size() / 2];
    figures["later_worst_ms"] = later.back();
    return figures;
}

// Sizes as the corner asks for them, 1x to 3x; the window's constrainer keeps the aspect ratio.
Figures measureDrag(int displayScale)
{
    Figures figures;
    Screen screen(displayScale);
    Template01AudioProcessor processor;
    auto opened = open(processor, screen);
    auto& window = *opened.window;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    // As the corner grip drags: its constrainer hears when the drag starts and ends.
    auto* constrainer = window.getConstrainer();
    constrainer->resizeStart();
    double total = 0.0, worst = 0.0;
    for (int step = 0; step < dragSteps; ++step)
    {
        const auto scale = 1.0 + 2.0 * step / (dragSteps - 1);
        const auto start = Clock::now();
        window.setBoundsConstrained(
            {0, 0, juce::roundToInt(Editor::designWidth * scale), juce::roundToInt(Editor::designHeight * scale)});
        screen.paint(window);
        const auto elapsed = millisecondsSince(start);
        total += elapsed;
        worst = std::max(worst, elapsed);
    }
    constrainer->resizeEnd();
    figures["step_average_ms"] = total / dragSteps;
    figures["step_worst_ms"] = worst;

    // Left alone, the window may finish its work for the new size; then it repaints.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(600);
    const auto start = Clock::now();
    screen.paint(window);
    figures["settled_paint_ms"] = millisecondsSince(start);
    return figures;
}

// What a window at 3x on a 2x display adds to the resident set once it has painted and settled,
// then what a second window at that size adds, another instance's while the first stays open (the
// plug-in on a second track), and how long each takes to open. Each window's backing image belongs
// to the host's window and is made before.
Figures measureMemory()
{
    Figures figures;
    Template01AudioProcessor processors[2];
    std::vector<Opened> windows; // the windows stay open until both are measured
    for (const auto& [index, name] : {std::pair<size_t, const char*>{0, "window"}, {1, "second_window"}})
    {
        Screen screen(2);
        storeWindowScale(processors[index], 3.0);
        screen.touchEveryPixel();

        const auto before = bench::residentBytes();
        auto& opened = windows.emplace_back(open(processors[index], screen));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(600);
        screen.paint(*opened.window);
        figures[std::string(name) + "_mb"] = (bench::residentBytes() - before) / megabyte;
        figures[std::string(name) + "_ms"] = opened.construction + opened.paint;
    }
    return figures;
}

// 10,000 presets in 100 folders of 100, each a real preset text.
void fillPresetTree(const juce::File& presetFolder)
{
    for (int pack = 0; pack < 100; ++pack)
    {
        const auto packFolder = presetFolder.getChildFile("Pack " + juce::String(pack));
        packFolder.createDirectory();
        for (int preset = 0; preset < 100; ++preset)
            packFolder.getChildFile("Preset " + juce::String(preset) + ".qvx")
                .replaceWithText("Vornalt 2\n1\nmix\n0.5\n");
    }
}

// A few presets of the user's own and a link to the whole file system.
void linkEverythingIn(const juce::File& presetFolder)
{
    presetFolder.createDirectory();
    for (int preset = 0; preset < 10; ++preset)
        presetFolder.getChildFile("Preset " + juce::String(preset) + ".qvx")
            .replaceWithText("Vornalt 2\n1\nmix\n0.5\n");
    juce::File("/").createSymbolicLink(presetFolder.getChildFile("Everything"), true);
}

// A few presets and one chain of folders nested 1000 deep with a preset in each; one letter a
// name, so that the deepest path still fits the system's limit and the tree can be removed.
void nestDeeply(const juce::File& presetFolder)
{
    presetFolder.createDirectory();
    for (int preset = 0; preset < 10; ++preset)
        presetFolder.getChildFile("Preset " + juce::String(preset) + ".qvx")
            .replaceWithText("Vornalt 2\n1\nmix\n0.5\n");

    int folder = ::open(presetFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; depth < 1000 && folder >= 0; ++depth)
    {
        ::mkdirat(folder, "d", 0755);
        const int nested = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (const int preset = ::openat(nested, "Deep.qvx", O_WRONLY | O_CREAT | O_CLOEXEC, 0644); preset >= 0)
            ::close(preset);
        ::close(folder);
        folder = nested;
    }
    if (folder >= 0)
        ::close(folder);
}

int runChild(const std::string& name)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const test::TemporaryDataHome dataHome; // an empty preset folder

    if (name == "first-1x")
        print(measureOpening(1.0, 1));
    else if (name == "first-2x")
        print(measureOpening(2.0, 1));
    else if (name == "first-1x-display2")
        print(measureOpening(1.0, 2));
    else if (name == "drag-display1")
        print(measureDrag(1));
    else if (name == "drag-display2")
        print(measureDrag(2));
    else if (name == "memory")
        print(measureMemory());
    else if (name == "presets-10000")
    {
        fillPresetTree(dataHome.presetFolder());
        print(measureOpening(1.0, 1));
    }
    else if (name == "presets-linked-root")
    {
        linkEverythingIn(dataHome.presetFolder());
        print(measureOpening(1.0, 1));
    }
    else if (name == "presets-nested-1000")
    {
        nestDeeply(dataHome.presetFolder());
        print(measureOpening(1.0, 1));
    }
    else
        return 2;
    return 0;
}

Figures runInChild(const std::string& name)
{
    Figures figures;
    const auto lines = juce::StringArray::fromLines(bench::runSelfInChild({"--case", juce::String(name)}));
    for (const auto& line : lines)
    {
        const auto tokens = juce::StringArray::fromTokens(line, " ", "");
        if (tokens.size() == 2)
            figures[tokens[0].toStdString()] = tokens[1].getDoubleValue();
    }
    return figures;
}

const char* const allCases[] = {"first-1x",           "first-2x", "first-1x-display2", "drag-display1",
                                "drag-display2",      "memory",   "presets-10000",     "presets-linked-root",
                                "presets-nested-1000"};

int runAll(int runs, bool json)
{
    // The best (lowest) value of each figure over the runs: a shared machine only ever adds time.
    std::map<std::string, Figures> best;
    for (int run = 0; run < runs; ++run)
        for (const auto* name : allCases)
        {
            const auto figures = runInChild(name);
            if (figures.empty())
            {
                std::cerr << "case " << name << " failed\n";
                return 1;
            }
            for (const auto& [figure, value] : figures)
            {
                auto& kept = best[name];
                kept[figure] = kept.count(figure) == 0 ? value : std::min(kept[figure], value);
            }
        }

    if (json)
    {
        std::printf("{\n");
        size_t caseIndex = 0;
        for (const auto& [name, figures] : best)
        {
            std::printf("  \"%s\": {", name.c_str());
            size_t index = 0;
            for (const auto& [figure, value] : figures)
                std::printf("\"%s\": %.3f%s", figure.c_str(), value, ++index < figures.size() ? ", " : "");
            std::printf("}%s\n", ++caseIndex < best.size() ? "," : "");
        }
        std::printf("}\n");
        return 0;
    }

    std::printf("Opening the window (construction + first paint, best of %d runs, each in a fresh process)\n\n", runs);
    std::printf("| window | first of the process | of which construction | later windows, median | worst |\n");
    std::printf("|---|---|---|---|---|\n");
    const std::pair<const char*, const char*> openings[] = {
        {"first-1x", "1x (525 x 547), display scale 1"},
        {"first-2x", "2x (1050 x 1094), display scale 1"},
        {"first-1x-display2", "1x, display scale 2"},
        {"presets-10000", "1x, 10,000 presets in 100 folders"},
        {"presets-linked-root", "1x, 10 presets and a link to \"/\""},
        {"presets-nested-1000", "1x, 10 presets and folders nested 1000 deep"},
    };
    for (const auto& [name, label] : openings)
        std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n", label, best[name]["first_ms"],
                    best[name]["first_construction_ms"], best[name]["later_median_ms"], best[name]["later_worst_ms"]);

    std::printf("\nDragging the corner from 1x to 3x in %d steps (resize + paint of the whole window per step)\n\n",
                dragSteps);
    std::printf("| display scale | average per step | worst step | a paint once it has settled |\n");
    std::printf("|---|---|---|---|\n");
    for (const auto& [name, label] :
         {std::pair<const char*, const char*>{"drag-display1", "1"}, {"drag-display2", "2"}})
        std::printf("| %s | %.1f ms | %.1f ms | %.1f ms |\n", label, best[name]["step_average_ms"],
                    best[name]["step_worst_ms"], best[name]["settled_paint_ms"]);

    std::printf("\nA window at 3x on a display at scale 2 (1575 x 1641, %d x %d physical pixels)\n\n",
                3 * Editor::designWidth * 2, 3 * Editor::designHeight * 2);
    std::printf("| window | construction + first paint | resident memory it adds |\n");
    std::printf("|---|---|---|\n");
    auto& memory = best["memory"];
    std::printf("| the first of the process | %.1f ms | %.1f MB |\n", memory["window_ms"], memory["window_mb"]);
    std::printf("| a second (another instance), the first still open | %.1f ms | %.1f MB |\n",
                memory["second_window_ms"], memory["second_window_mb"]);
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    std::string name;
    int runs = 3;
    bool json = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--case" && i + 1 < argc)
            name = argv[++i];
        else if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--json")
            json = true;
        else
        {
            std::cerr << "usage: " << argv[0] << " [--runs N] [--json] | --case NAME\n";
            return 2;
        }
    }

    if (!name.empty())
        return runChild(name);
    return runAll(runs, json);
}

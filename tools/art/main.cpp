// Paints the editor's background art and writes it as PNG files into the given folder:
//   vornalt_art <folder>     (normally resources/images)
// The art is committed; run this after changing the layout or the look, then rebuild.

#include "BackgroundArt.h"
#include "common/ToolOutput.h"
#include "editor/ArtResampling.h"

#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    const auto folder = quorin::tools::outputFolderFromArguments(argc, argv, "vornalt_art");
    if (!folder)
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;

    const struct
    {
        const char* name;
        juce::Image image;
    } outputs[] = {
        {"bgFull.png", quorin::art::paintFullBackground()},
        {"bgTabActive.png", quorin::art::paintActiveTabBackground()},
    };

    for (const auto& output : outputs)
        if (!quorin::tools::writePng(output.image, *folder, output.name))
            return 1;

    // The window art at half and a quarter of its size as well, made from the file just written
    // exactly as the editor would make them from it: a window that small on screen then decodes a
    // small picture instead of the large one, and shows the same pixels.
    const auto full = juce::ImageFileFormat::loadFrom(folder->getChildFile("bgFull.png"));
    for (const auto& [divisor, name] : {std::pair<int, const char*>{2, "bgFullHalf.png"}, {4, "bgFullQuarter.png"}})
        if (!quorin::tools::writePng(
                quorin::art_resampling::smooth(full, full.getWidth() / divisor, full.getHeight() / divisor), *folder,
                name))
            return 1;
    return 0;
}

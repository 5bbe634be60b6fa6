// Paints the editor's background art and writes it as PNG files into the given folder:
//   vornalt_art <folder>     (normally resources/images)
// The art is committed; run this after changing the layout or the look, then rebuild.

#include "BackgroundArt.h"
#include "common/ToolOutput.h"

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
    return 0;
}

// Paints the editor's background art and writes it as PNG files into the given folder:
//   vornalt_art <folder>     (normally resources/images)
// The art is committed; run this after changing the layout or the look, then rebuild.

#include "BackgroundArt.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// The art is opaque and written without an alpha channel: JUCE decodes such a PNG several times
// faster, which the user feels as the time the window takes to open the first time.
bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image.convertedToFormat(juce::Image::RGB), out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vornalt_art <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const struct
    {
        const char* name;
        juce::Image image;
    } outputs[] = {
        {"bgFull.png", quorin::art::paintFullBackground()},
        {"bgTabActive.png", quorin::art::paintActiveTabBackground()},
    };

    for (const auto& output : outputs)
    {
        const auto file = folder.getChildFile(output.name);
        if (!writePng(output.image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}

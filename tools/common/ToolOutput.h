#pragma once

// What the image tools share: the output folder named on their command line, and PNG files
// written into it.

#include <juce_graphics/juce_graphics.h>

#include <iostream>
#include <optional>

namespace quorin::tools
{
// The folder named by a tool's only argument, made if it is not there. Nothing, after saying why
// on the error stream, when the arguments are wrong or the folder cannot be made.
inline std::optional<juce::File> outputFolderFromArguments(int argc, char** argv, const char* toolName)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << toolName << " <output folder>\n";
        return std::nullopt;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return std::nullopt;
    }
    return folder;
}

// Writes `image` into `folder` as the PNG file `name`, replacing what was there, and prints its
// path. The pictures are opaque and written without an alpha channel: JUCE decodes such a PNG
// several times faster, which the user feels as the time the window takes to open the first time.
inline bool writePng(const juce::Image& image, const juce::File& folder, const char* name)
{
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(image.convertedToFormat(juce::Image::RGB), out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}
} // namespace quorin::tools

#pragma once

// Which of the processor's programs the mended plug-in wrappers show a host
// (cmake/wrapper-mends/).

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorin::wrapper
{
// A program is offered to the user only when it has a name: our single program
// has none and no content of its own, so a list holding it showed an empty entry
// that did nothing.
bool isListedProgram(juce::AudioProcessor& processor, int index);

// A program list is published unless the processor's only program is unnamed.
// (With more than one program, JUCE's VST3 wrapper also publishes the program
// parameter that the list belongs to.)
bool publishesProgramList(juce::AudioProcessor& processor);
} // namespace quorin::wrapper

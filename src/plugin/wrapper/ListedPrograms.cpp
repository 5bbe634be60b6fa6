/*
 * Treats a program as listed only when its name is non-empty, and publishes a list only when
 * listing would show something.
 */
#include "plugin/wrapper/ListedPrograms.h"

namespace quorin::wrapper
{
bool isListedProgram(juce::AudioProcessor& processor, int index)
{
    return processor.getProgramName(index).isNotEmpty();
}

bool publishesProgramList(juce::AudioProcessor& processor)
{
    const auto numPrograms = processor.getNumPrograms();
    // Zero programs give false, and so does a single program with an empty name.
    return numPrograms > 1 || (numPrograms == 1 && isListedProgram(processor, 0));
}
} // namespace quorin::wrapper

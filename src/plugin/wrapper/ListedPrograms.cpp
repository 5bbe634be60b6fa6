#include "plugin/wrapper/ListedPrograms.h"

namespace quorin::wrapper
{
bool isListedProgram(juce::AudioProcessor& processor, int index)
{
    return processor.getProgramName(index).isNotEmpty();
}
} // namespace quorin::wrapper

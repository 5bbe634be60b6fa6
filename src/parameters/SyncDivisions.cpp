#include "parameters/SyncDivisions.h"

namespace afw::parameters::sync_divisions
{
const juce::String syncFromValue(double value, int)
{
    // Compare before converting: an out-of-range double has no int to truncate to.
    if (!(value > -1.0 && value < static_cast<double>(names.size())))
        return {};

    return names[static_cast<int>(value)];
}
} // namespace afw::parameters::sync_divisions

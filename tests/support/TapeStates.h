#pragma once

// The tape's states that tests and benchmarks put the plug-in in, as host-normalised values by
// parameter id.

#include <string>
#include <utility>
#include <vector>

namespace test::tape
{
using Settings = std::vector<std::pair<std::string, float>>;

// Detune engaged with the freeze on: the looper holds the tape.
inline const Settings looperHolding{{"detune", 1.0f}, {"freeze", 1.0f}};
// Detune released: the held tape runs again.
inline const Settings released{{"detune", 0.0f}};
} // namespace test::tape

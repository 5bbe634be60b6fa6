#pragma once

// VORNALT_INVARIANT(condition) states what must hold where code keeps itself
// within fixed room (a buffer, a queue, an array sized when prepared) and drops
// what would not fit. Such a fallback keeps a release build from overrunning,
// but it loses automation or replays stale output without a word, so in a
// checking build (VORNALT_INVARIANT_CHECKS, the sanitizer builds) a condition
// that fails ends the process at once, naming its file, line and condition:
// a test that breaks an invariant fails instead of passing. JUCE's jassert
// only logs outside a debugger, which a test run never notices.
//
// Without the checks the condition is not evaluated at all: it costs nothing
// on the audio thread, and must not carry side effects.

#if VORNALT_INVARIANT_CHECKS

#include <cstdio>
#include <cstdlib>

namespace quorin::invariant_detail
{
[[noreturn]] inline void broken(const char* condition, const char* file, int line) noexcept
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
} // namespace quorin::invariant_detail

#define VORNALT_INVARIANT(condition)                                                                                   \
    ((condition) ? static_cast<void>(0) : ::quorin::invariant_detail::broken(#condition, __FILE__, __LINE__))

#else

// Unevaluated, so the names in it still count as used.
#define VORNALT_INVARIANT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))

#endif

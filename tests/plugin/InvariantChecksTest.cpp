#include "plugin/BypassGlide.h"
#include "plugin/WholeSteps.h"

#include <gtest/gtest.h>

// Only a checking build (VORNALT_INVARIANT_CHECKS, as the sanitizer builds are
// made) has the checks; this shows they are live in our code there.
#if VORNALT_INVARIANT_CHECKS

// A host piece longer than WholeSteps was prepared for would lose samples: a
// checking build ends the process there, naming the broken condition.
TEST(InvariantChecksDeathTest, AHostPieceLongerThanPreparedEndsTheProcess)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    quorin::WholeSteps steps;
    steps.prepare(64);
    EXPECT_DEATH(steps.take(steps.maximumEngineBlock() + 1),
                 "WholeSteps\\.cpp:[0-9]+: invariant broken: .*maximumEngineBlock\\(\\)");
}

// A piece longer than the bypass glide was prepared for would leave its last samples without their
// dry copy (a bypass would play them processed): a checking build ends the process there.
TEST(InvariantChecksDeathTest, APieceLongerThanTheBypassGlideWasPreparedForEndsTheProcess)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    quorin::BypassGlide glide;
    glide.prepare(48000.0, 98, 64);
    juce::AudioBuffer<float> main(2, 65);
    main.clear();
    EXPECT_DEATH(static_cast<void>(glide.keepInput(main, 0, 65)),
                 "BypassGlide\\.cpp:[0-9]+: invariant broken: numSamples <= ringSize - delay");
}

#endif

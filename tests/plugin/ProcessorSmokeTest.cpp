/*
 * A new processor declares two input buses, the second named Sidechain, and one output.
 */
#include "plugin/PluginProcessor.h"
#include <gtest/gtest.h>

TEST(Processor, DeclaresItsBuses)
{
    Template01AudioProcessor processor;
    EXPECT_EQ(processor.getBusCount(true), 2);
    EXPECT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 1)->getName(), "Sidechain");
}

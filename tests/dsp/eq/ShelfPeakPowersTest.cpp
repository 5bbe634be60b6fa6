#include "dsp/eq/ShelfPeakPowers.h"
#include "dsp/Decibels.h"
#include "dsp/eq/EqNodeDesign.h"
#include "dsp/eq/EqNodeRules.h"
#include "dsp/eq/SectionProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace quorin::node_graph;

// The powers read off the prototype are those of the designed section, at
// every probe, for every type, gain, quality and frequency a node may take,
// the floors at silence, 2 Hz and Nyquist included; and a section that
// designs nothing, or sits at 0 dB, is flat. So is what a product of
// sections takes for a shelf or peak. One instance set to every section in
// turn, across sample rates, reads what a fresh one does.
TEST(ShelfPeakPowers, AreThePowersOfTheDesignedSection)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const sFilterTypesEnum types[] = {sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak, sFilterTypesEnum::highShelf};
    ShelfPeakPowers reused;

    for (const auto sampleRate : {44100.0, 48000.0, 192000.0})
    {
        ProbeResponse probes;
        probes.prepare(sampleRate);

        std::vector<Emphasis> sections;
        for (int c = 0; c < 300; ++c)
            sections.push_back({types[c % 3], 20.0 * std::pow(1000.0, unit(random)), 0.2 + 4.8 * unit(random),
                                -24.0 + 48.0 * unit(random)});
        for (const auto type : types)
            for (const auto frequency : {0.5, 1.0, 20000.0, 0.6 * sampleRate})
                for (const auto decibels : {-150.0, -100.0, -24.0, 24.0})
                    sections.push_back({type, frequency, 5.0, decibels});

        for (const auto& section : sections)
        {
            ShelfPeakPowers powers;
            powers.setShape(section, probes);
            ShelfPeakPowers::Powers read;
            powers.powersAt(section.decibels, read);
            reused.setShape(section, probes);
            ShelfPeakPowers::Powers readAgain;
            reused.powersAt(section.decibels, readAgain);
            EXPECT_EQ(readAgain, read) << "type " << section.type << " at " << section.frequency << " Hz";

            DirectFormCoefficients design;
            ASSERT_TRUE(designNodeFilter(section.type, sampleRate, section.frequency, section.quality,
                                         quorin::gainFactorOf(section.decibels), design));
            const auto designed = SquaredResponse::of(design);
            for (std::size_t k = 0; k < read.size(); ++k)
            {
                const auto expected = designed.at(probes.phis()[k]);
                // Down to -200 dB; below, rounding of either form decides.
                const auto decibelsOf = [](double power) { return 10.0 * std::log10(std::max(power, 1.0e-20)); };
                EXPECT_NEAR(decibelsOf(read[k]), decibelsOf(expected), 1.0e-5)
                    << "type " << section.type << " at " << section.frequency << " Hz, quality " << section.quality
                    << ", " << section.decibels << " dB, probe " << k << " at " << sampleRate;
            }

            // A probe above what is allowed is found; the powers themselves fit.
            SectionProduct product;
            product.reset(1.0);
            product.addNode(section.type, sampleRate, section.frequency, section.quality,
                            sectionGainFactorOf(section.decibels));
            for (std::size_t k = 0; k < read.size(); ++k)
                EXPECT_EQ(product.at(probes.phis()[k]), read[k]);

            EXPECT_TRUE(powers.fitsUnder(section.decibels, read, 1.0 + 1.0e-9));
            auto lower = read;
            lower[static_cast<std::size_t>(unit(random) * lower.size()) % lower.size()] *= 0.99;
            EXPECT_FALSE(powers.fitsUnder(section.decibels, lower, 1.0));
        }

        for (const auto& flat :
             {Emphasis{sFilterTypesEnum::peak, 1000.0, 1.0, 0.0},
              Emphasis{sFilterTypesEnum::lowPass, 1000.0, 1.0, 12.0},
              Emphasis{sFilterTypesEnum::peak, 1000.0, 0.0, 12.0}, Emphasis{sFilterTypesEnum::peak, 0.0, 1.0, 12.0}})
        {
            ShelfPeakPowers powers;
            powers.setShape(flat, probes);
            ShelfPeakPowers::Powers read;
            powers.powersAt(flat.decibels, read);
            for (const auto power : read)
                EXPECT_EQ(power, 1.0);
        }
    }
}

// The largest share of a boost that fits under a limit is the one halving
// with a check of every probe finds, under the limits a mix of boosts and a
// read that needs nothing set: the very step for shelves, gentle ones
// searched a probe at a time and steep ones (which overshoot) step by step,
// and for peaks (worked out from each probe's largest gain) the step or its
// neighbour, where rounding settles a share right at a probe's limit. What
// is found fits at every probe.
TEST(ShelfPeakPowers, LargestFittingShareIsTheOneEveryProbeAllows)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const sFilterTypesEnum types[] = {sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak, sFilterTypesEnum::highShelf};
    // Qualities up to 1 / sqrt(2), the nodes' own 0.707 among them, and steeper.
    const double qualities[] = {0.2, 0.5, 0.707, 0.7071, 1.0, 2.0, 5.0};
    const auto tolerance = std::pow(10.0, 0.025);

    const auto halvingShare =
        [tolerance](const ShelfPeakPowers& powers, double decibels, const ShelfPeakPowers::Powers& limit)
    {
        auto low = 0.0, high = 1.0;
        for (int step = 0; step < 12; ++step)
        {
            const auto middle = 0.5 * (low + high);
            (powers.fitsUnder(middle * decibels, limit, tolerance) ? low : high) = middle;
        }
        return low;
    };

    for (const auto sampleRate : {44100.0, 96000.0})
    {
        ProbeResponse probes;
        probes.prepare(sampleRate);
        const auto randomBoost = [&](int c) -> Emphasis
        {
            return {types[c % 3], 20.0 * std::pow(1000.0, unit(random)),
                    unit(random) < 0.5 ? qualities[c % 7] : 0.2 + 4.8 * unit(random), 24.0 * unit(random)};
        };

        int limited = 0;
        for (int c = 0; c < 600; ++c)
        {
            // Under other boosts, one of them often of the same shape at a
            // lower gain: a steep shelf's overshoot then limits it near its
            // whole gain, where halving finds nothing.
            const auto boost = randomBoost(c);
            ShelfPeakPowers::Powers limit;
            limit.fill(c % 4 == 0 ? 1.0 : std::numeric_limits<double>::infinity());
            for (int other = 0; other < 2; ++other)
            {
                auto otherBoost = randomBoost(c + other + 1);
                if (other == 0 && c % 2 == 0)
                    otherBoost = {boost.type, boost.frequency, boost.quality, boost.decibels * unit(random)};
                ShelfPeakPowers read;
                read.setShape(otherBoost, probes);
                ShelfPeakPowers::Powers powers;
                read.powersAt(otherBoost.decibels, powers);
                for (std::size_t k = 0; k < limit.size(); ++k)
                    limit[k] = std::min(limit[k], powers[k]);
            }

            ShelfPeakPowers powers;
            powers.setShape(boost, probes);
            const auto expected = halvingShare(powers, boost.decibels, limit);
            const auto share = powers.largestFittingShare(boost.decibels, limit, tolerance);
            if (boost.type == sFilterTypesEnum::peak)
                EXPECT_NEAR(share, expected, 1.0 / 4096.0 + 1.0e-12) << "case " << c << " at " << sampleRate;
            else
                EXPECT_EQ(share, expected)
                    << "type " << boost.type << ", quality " << boost.quality << ", case " << c << " at " << sampleRate;
            EXPECT_TRUE(share == 0.0 || powers.fitsUnder(share * boost.decibels, limit, tolerance))
                << "case " << c << " at " << sampleRate;
            limited += share > 0.0 && share < 0.99 ? 1 : 0;
        }
        // Most cases are limited somewhere between nothing and the whole boost.
        EXPECT_GT(limited, 50);
    }
}

// Searches for reads of one shape at different gains, sharing what each
// found, find what each would find alone.
TEST(ShelfPeakPowers, SearchesOfOneShapeShareWhatTheyFound)
{
    ProbeResponse probes;
    probes.prepare(48000.0);
    const auto tolerance = std::pow(10.0, 0.025);
    const Emphasis other{sFilterTypesEnum::peak, 3000.0, 1.0, 9.0};
    ShelfPeakPowers otherPowers;
    otherPowers.setShape(other, probes);
    ShelfPeakPowers::Powers underOther;
    otherPowers.powersAt(other.decibels, underOther);
    ShelfPeakPowers::Powers flat;
    flat.fill(1.0);

    for (const auto& limit : {flat, underOther})
        for (const auto type : {sFilterTypesEnum::lowShelf, sFilterTypesEnum::highShelf})
        {
            ShelfPeakPowers powers;
            powers.setShape({type, 2000.0, 0.7, 12.0}, probes);
            ShelfPeakPowers::FitsFound found;
            for (const auto decibels : {12.0, 3.0, 24.0, 6.0, 18.0})
                EXPECT_EQ(powers.largestFittingShare(decibels, limit, tolerance, found),
                          powers.largestFittingShare(decibels, limit, tolerance))
                    << "type " << type << ", " << decibels << " dB";
        }
}
} // namespace

/*
 * Checks the spectrum view's mapping from screen columns to frequencies, from frequencies to
 * fractional FFT bins and from decibels to heights, then paints the view over a source with set
 * bin levels and compares the resulting curve point by point. Each column's frequency lies on a
 * log scale from 20 Hz to 20 kHz, its level is blended linearly between the two bins around it,
 * and frequencies past the highest searched bin fall back to bin 0. Painting is what builds the
 * curve, so each test paints before reading it, and a disabled view keeps the curve from its last
 * enabled paint.
 */
#include "gui/node_graph/QuorinSpectrum.h"
#include "support/ComponentImages.h"
#include "support/MouseGestures.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// A spectrum source whose bins hold set levels.
class FixedSpectrum : public QuorinSpectrum::DataSource
{
public:
    // With the default -96 dB every bin sits at the floor the view draws below its area.
    explicit FixedSpectrum(int rate, float level = -96.0f)
        : sampleRate(rate)
    {
        levels.fill(level);
    }

    // The FFT size is fixed at 1024 for any channel argument, matching the levels array.
    int getFFTSize(int) override { return 1024; }
    int getSamplerate(int) override { return sampleRate; }
    float getMagnitudeInDecibel(int bin, int) override { return levels[static_cast<size_t>(bin)]; }

    int sampleRate;
    std::array<float, 1024> levels{};
};

// The curve's points, in order.
std::vector<juce::Point<float>> pointsOf(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // Each path element's end point is taken, one per moveTo or lineTo, so the curve yields one
    // point per column.
    for (juce::Path::Iterator it(path); it.next();)
        points.emplace_back(it.x1, it.y1);
    return points;
}
} // namespace

TEST(QuorinSpectrumTest, ColumnsSpreadThreeDecadesOverTheWidth)
{
    // A column's frequency is 20 times 1000 to the power column over width: half way, 20 times the
    // square root of 1000 gives 632.46 Hz.
    EXPECT_FLOAT_EQ(QuorinSpectrum::columnFrequency(0, 700), 20.0f);
    EXPECT_NEAR(QuorinSpectrum::columnFrequency(350, 700), 632.46f, 0.01f);
    EXPECT_NEAR(QuorinSpectrum::columnFrequency(700, 700), 20000.0f, 0.01f);
}

TEST(QuorinSpectrumTest, BinMappingAtFortyFourPointOneKilohertz)
{
    // Bin width 43.07 Hz: 20 Hz lies between bins 0 and 1, 20 kHz between bins 464 and 465.
    const auto low = QuorinSpectrum::fractionalBin(20.0f, 1024, 44100);
    // The bin is the frequency over the bin width, 44100 / 1024 = 43.07 Hz, so 20 Hz is bin 0.46.
    EXPECT_NEAR(low, 20.0f / (44100.0f / 1024.0f), 1.0e-5f);

    const auto high = QuorinSpectrum::fractionalBin(20000.0f, 1024, 44100);
    // 20000 / 43.07 gives about 464.4, whose whole part is 464.
    EXPECT_EQ(static_cast<int>(high), 464);
    EXPECT_NEAR(high, 20000.0f / (44100.0f / 1024.0f), 1.0e-3f);
}

TEST(QuorinSpectrumTest, AboveTheHighestSearchedBinTheLevelOfBinZeroShows)
{
    // At 32 kHz the search ends at bin 511, 15968.75 Hz; higher columns fall back to bin 0.
    EXPECT_NEAR(QuorinSpectrum::fractionalBin(15968.0f, 1024, 32000), 510.98f, 0.01f);
    // At 32 kHz each bin is 31.25 Hz and bin 511 is 15968.75 Hz; any frequency past it maps to bin
    // 0.
    EXPECT_EQ(QuorinSpectrum::fractionalBin(15969.0f, 1024, 32000), 0.0f);
    EXPECT_EQ(QuorinSpectrum::fractionalBin(20000.0f, 1024, 32000), 0.0f);

    FixedSpectrum source(32000, -90.0f);
    source.levels[0] = -6.0f;
    QuorinSpectrum view(&source);
    view.setBounds(0, 0, 700, 200);
    test::paintToImage(view);

    const auto points = pointsOf(view.getCurve());
    // A width of 700 gives 701 points, one for each column from 0 to 700 inclusive.
    ASSERT_EQ(points.size(), 701u);
    for (int column = 0; column <= 700; ++column)
    {
        const auto frequency = QuorinSpectrum::columnFrequency(column, 700);
        // Columns above 15968.75 Hz read bin 0, set to -6 dB; all others read the -90 dB of the
        // other bins.
        const auto expected = QuorinSpectrum::levelToY(frequency > 15968.75f ? -6.0f : -90.0f, 200);
        // Bin 1 is 31.25 Hz, so columns below it blend in bin 0's -6 dB and are left unchecked.
        if (frequency > 32.0f) // clear of the columns between bins 0 and 1
        {
            EXPECT_NEAR(points[static_cast<size_t>(column)].y, expected, 1.0e-3f) << "column " << column;
        }
    }
}

TEST(QuorinSpectrumTest, InterpolatesBetweenTheTwoBinsAround)
{
    FixedSpectrum source(44100, -96.0f);
    source.levels[464] = -30.0f;
    source.levels[465] = -60.0f;
    QuorinSpectrum view(&source);
    view.setBounds(0, 0, 500, 96);
    test::paintToImage(view);

    const auto bin = QuorinSpectrum::fractionalBin(20000.0f, 1024, 44100);
    // The last column, 20 kHz, lies about 0.4 of the way from bin 464 to bin 465.
    const auto fraction = bin - 464.0f;
    const auto points = pointsOf(view.getCurve());
    ASSERT_EQ(points.size(), 501u);
    // The blend is linear in decibels: -30 dB weighted by 1 minus the fraction, -60 dB by the
    // fraction.
    EXPECT_NEAR(points.back().y, QuorinSpectrum::levelToY(-30.0f * (1.0f - fraction) - 60.0f * fraction, 96), 1.0e-3f);
}

TEST(QuorinSpectrumTest, SilenceDrawsOnePixelBelowTheVisibleArea)
{
    // Heights run from 0 dB at the top to -96 dB at height plus one, so with 99 pixels -48 dB
    // lands at 50 and anything quieter than -96 clamps at 100.
    EXPECT_FLOAT_EQ(QuorinSpectrum::levelToY(0.0f, 99), 0.0f);
    EXPECT_FLOAT_EQ(QuorinSpectrum::levelToY(-48.0f, 99), 50.0f);
    EXPECT_FLOAT_EQ(QuorinSpectrum::levelToY(-96.0f, 99), 100.0f);
    EXPECT_FLOAT_EQ(QuorinSpectrum::levelToY(-200.0f, 99), 100.0f);

    FixedSpectrum source(48000); // every bin at the floor, as before the first frame
    QuorinSpectrum view(&source);
    view.setFillColour(juce::Colours::red);
    view.setStrokeColour(juce::Colours::red);
    view.setBounds(0, 0, 300, 99);
    const auto image = test::paintToImage(view);

    for (const auto& point : pointsOf(view.getCurve()))
        EXPECT_FLOAT_EQ(point.y, 100.0f);

    // Only the outer half of the 2-pixel stroke could reach the last row.
    for (int y = 0; y < 98; ++y)
        for (int x = 0; x < 300; x += 7)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}

TEST(QuorinSpectrumTest, FillsUnderTheCurveInItsColours)
{
    FixedSpectrum source(48000, -48.0f);
    QuorinSpectrum view(&source);
    view.setFillColour(juce::Colour(0xFF00FF00));
    view.setStrokeColour(juce::Colour(0xFFFF0000));
    view.setBounds(0, 0, 200, 95); // -48 dB at y = 48
    const auto image = test::paintToImage(view);

    // Above the curve nothing is drawn.
    EXPECT_EQ(image.getPixelAt(100, 20).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(100, 80), juce::Colour(0xFF00FF00));
    EXPECT_EQ(image.getPixelAt(100, 47), juce::Colour(0xFFFF0000)); // the upper half of the line
}

TEST(QuorinSpectrumTest, ADisabledViewKeepsItsLastCurve)
{
    FixedSpectrum source(48000, -24.0f);
    juce::Component parent;
    QuorinSpectrum view(&source);
    parent.addAndMakeVisible(view);
    parent.setBounds(0, 0, 400, 120);
    view.setBounds(0, 0, 400, 120);
    test::paintToImage(view);
    const auto drawn = pointsOf(view.getCurve());

    // Disabling the parent disables the view, so the later paints must not read the new -3 dB
    // levels.
    parent.setEnabled(false);
    source.levels.fill(-3.0f);
    test::paintToImage(view);
    // A second paint shows the curve stays frozen over repeated paints, not just one.
    test::paintToImage(view);
    EXPECT_EQ(pointsOf(view.getCurve()), drawn);

    parent.setEnabled(true);
    test::paintToImage(view);
    // Once enabled again the next paint takes up the -3 dB levels, so the curve changes.
    EXPECT_NE(pointsOf(view.getCurve()), drawn);
}

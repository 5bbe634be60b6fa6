/*
 * Draws a spectrum curve from its data source, repainted on a timer. Each enabled paint maps every
 * pixel column to a frequency on a logarithmic axis and finds that frequency's fractional FFT bin.
 * It then interpolates the decibel levels of the two neighbouring bins and turns the level into a
 * height. The path is stroked, and a closed copy of it is filled down to the bottom edge.
 */
#include "gui/node_graph/QuorinSpectrum.h"

QuorinSpectrum::QuorinSpectrum(DataSource* sourceToDraw)
    : source(sourceToDraw)
{
    startTimer(repaintIntervalMs);
}

QuorinSpectrum::~QuorinSpectrum()
{
    stopTimer();
}

void QuorinSpectrum::timerCallback()
{
    repaint();
}

void QuorinSpectrum::resized() {}

float QuorinSpectrum::columnFrequency(int column, int width)
{
    // Column 0 gives 20 Hz, column equal to width gives 20 kHz, and the halfway column gives 20 *
    // sqrt(1000), about 632 Hz.
    const auto proportion = static_cast<float>(column) * (1.0f / static_cast<float>(width));
    return 20.0f * std::pow(1000.0f, proportion);
}

float QuorinSpectrum::fractionalBin(float frequency, int fftSize, int sampleRate)
{
    if (fftSize < 2)
        return 0.0f;

    const auto binWidth = static_cast<float>(sampleRate) / static_cast<float>(fftSize);

    // The first bin at or above the frequency and the bin before it bound the result. For example,
    // 1000 Hz with fftSize 1024 at 48000 (bin width 46.875) stops at bin 22 (1031.25 Hz) and
    // returns about 21.33.
    for (int bin = 0; bin < fftSize / 2; ++bin)
    {
        const auto binFrequency = static_cast<float>(bin) * binWidth;
        if (binFrequency >= frequency)
        {
            const auto below = static_cast<float>(bin - 1) * binWidth;
            return static_cast<float>(bin - 1) + (frequency - below) / (binFrequency - below);
        }
    }

    return 0.0f;
}

// Levels below the floor are clamped to it; for example, -48 dB in a view 95 pixels high lies at y
// 48.
float QuorinSpectrum::levelToY(float decibels, int height)
{
    // 1 / 96: 0 dB at the top edge, the floor one pixel below the bottom edge.
    return static_cast<float>(height + 1) * (juce::jmax(decibels, floorDecibels) * -0.010416667f);
}

float QuorinSpectrum::levelAt(float frequency) const
{
    const auto bin = fractionalBin(frequency, source->getFFTSize(channel), source->getSamplerate(channel));
    // Truncation picks the two bins around the fractional position, and the fraction weights their
    // decibel levels linearly.
    const auto lower = static_cast<int>(bin);
    const auto upper = static_cast<int>(bin + 1.0f);
    const auto fraction = static_cast<double>(bin - static_cast<float>(lower));

    const auto a = static_cast<double>(source->getMagnitudeInDecibel(lower, channel));
    const auto c = static_cast<double>(source->getMagnitudeInDecibel(upper, channel));
    return static_cast<float>(a * (1.0 - fraction) + c * fraction);
}

void QuorinSpectrum::rebuildCurve()
{
    path.clear();

    const auto width = getWidth();
    const auto height = getHeight();
    const auto right = getRight();

    for (int column = 0; column <= right; ++column)
    {
        const auto y = levelToY(levelAt(columnFrequency(column, width)), height);

        if (column == 0)
            path.startNewSubPath(0.0f, y);
        else
            path.lineTo(static_cast<float>(column), y);
    }
}

void QuorinSpectrum::paint(juce::Graphics& g)
{
    // A disabled panel keeps showing the curve it drew last.
    if (isEnabled())
        rebuildCurve();

    g.setColour(strokeColour);
    g.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // An empty path means no enabled paint has built a curve yet, so there is nothing to fill.
    if (path.isEmpty())
        return;

    // A copy is closed down to the bottom corners, so the fill lies under the curve while the
    // stroked path stays open.
    auto area = path;
    area.lineTo(static_cast<float>(getRight()), static_cast<float>(getBottom()));
    area.lineTo(0.0f, static_cast<float>(getBottom()));
    area.closeSubPath();

    g.setColour(fillColour);
    g.fillPath(area);
}

#pragma once

#include "plugin/AnalyserInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The live spectrum of the plug-in's output: a filled curve over a logarithmic axis from 20 Hz (left
// edge) to 20 kHz (right edge), 0 dB at the top and -96 dB one pixel below the bottom edge. It
// repaints itself every 20 ms from whatever frame its source last published.
class QuorinSpectrum : public juce::Component, private juce::Timer
{
public:
    using DataSource = quorin::SpectrumDataSource;

    static constexpr int repaintIntervalMs = 20;
    static constexpr float floorDecibels = -96.0f;

    // `source` is not owned and must outlive the view.
    explicit QuorinSpectrum(DataSource* source);
    ~QuorinSpectrum() override;

    void setFillColour(juce::Colour colour) { fillColour = colour; }
    void setStrokeColour(juce::Colour colour) { strokeColour = colour; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The curve as the last enabled paint built it.
    const juce::Path& getCurve() const noexcept { return path; }

    // Frequency in Hz that pixel column `column` of a view `width` pixels wide stands for.
    static float columnFrequency(int column, int width);

    // The fractional bin of `frequency` in a transform of `fftSize` points at `sampleRate`: between
    // the two bins around it, or 0 when it lies above the highest bin searched.
    static float fractionalBin(float frequency, int fftSize, int sampleRate);

    // Vertical position of a level in a view `height` pixels high.
    static float levelToY(float decibels, int height);

private:
    void timerCallback() override;
    void rebuildCurve();
    float levelAt(float frequency) const;

    DataSource* source;
    int channel = 0;
    juce::Colour fillColour = juce::Colours::grey;
    juce::Colour strokeColour = juce::Colours::grey;
    juce::Path path;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinSpectrum)
};

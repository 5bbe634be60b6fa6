#pragma once

namespace quorin
{
// What the spectrum view draws: the level of every bin of a fixed-size transform
// of the plug-in's output. The view calls these on the message thread and names
// the interface QuorinSpectrum::DataSource. A source may offer several channels;
// the channel argument picks one.
class SpectrumDataSource
{
public:
    virtual ~SpectrumDataSource() = default;

    // Number of points of the transform; bin k stands for k * sample rate / size.
    virtual int getFFTSize(int channel) = 0;

    // Sample rate of the analysed signal in Hz.
    virtual int getSamplerate(int channel) = 0;

    // Level of one bin in dB; bin lies within 0 .. getFFTSize() - 1.
    virtual float getMagnitudeInDecibel(int bin, int channel) = 0;
};
} // namespace quorin

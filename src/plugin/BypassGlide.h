#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace quorin
{
// The host's bypass as a listener hears it: the dry input, delayed by the
// reported latency so that it stays in time with the processed output and with
// the tracks the host delays, and a short linear glide between the two paths
// whenever the host switches. The two paths carry the same music, so a linear
// (equal-gain) crossfade keeps its level.
//
// The dry copy takes in every block, processed or bypassed, so that it always
// holds the last latency's worth of input: a switch never plays silence or
// audio from before it. While no glide runs, the processed output is left as
// it is and a steady bypass is the delayed input exactly.
//
// Per block piece: keepInput() before the piece is processed, then applyTo()
// with what it gave, on the processed samples: the piece the glide works on is
// always the one whose dry samples it kept. Nothing is allocated after
// prepare().
class BypassGlide
{
public:
    static constexpr double glideSeconds = 0.01;
    static constexpr int maximumChannels = 2;

    // The samples of a host buffer's piece whose dry copy keepInput() took last.
    class KeptPiece
    {
    public:
        int start() const noexcept { return first; }
        int numSamples() const noexcept { return length; }

    private:
        friend class BypassGlide;
        KeptPiece(int pieceStart, int pieceLength) noexcept
            : first(pieceStart)
            , length(pieceLength)
        {
        }

        int first, length;
    };

    // Room for pieces of up to `maximumBlockSize` samples (at least one), a dry
    // copy `latency` samples late (none if negative) and a glide of glideSeconds
    // at `sampleRate`; allocates. Then as reset() leaves it.
    void prepare(double sampleRate, int latency, int maximumBlockSize);

    // Empties the dry copy. The processed path starts from silence too, so the
    // next piece is bypassed or not from its first sample, without a glide.
    void reset() noexcept;

    // Takes in the first channels (at most two) of samples `start` to
    // start + numSamples - 1 of `main` before they are processed; a channel the
    // buffer lacks is taken as silence. A piece is at most the size prepared
    // for: of a longer one, only that many samples are kept (and a checking
    // build stops there, as the rest would go unglided).
    [[nodiscard]] KeptPiece keepInput(const juce::AudioBuffer<float>& main, int start, int numSamples) noexcept;

    // Replaces the processed samples of the piece just kept by what is heard:
    // the processed output, the delayed input, or the glide towards one of
    // them. A switch of `bypassed` starts a glide from where the last one
    // stands; one that runs on turns back from there.
    void applyTo(juce::AudioBuffer<float>& main, KeptPiece piece, bool bypassed) noexcept;

private:
    // The dry sample `i` samples into the piece kept last, of `channel`.
    float delayedInput(int channel, int i) const noexcept;

    bool isSteady(bool bypassed) const noexcept { return glidePosition == (bypassed ? glideLength : 0); }

    std::array<std::vector<float>, maximumChannels> ring;
    int ringSize = 0;
    int delay = 0;
    // Where the next input sample goes into the ring.
    int writePosition = 0;
    // How many samples keepInput() took for the next applyTo().
    int keptSamples = 0;

    int glideLength = 1;
    // 0: all processed; glideLength: all dry.
    int glidePosition = 0;
    // Set by reset(): the next piece's choice holds at once.
    bool startsSettled = true;
};
} // namespace quorin

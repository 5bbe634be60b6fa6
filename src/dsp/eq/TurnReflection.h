#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace quorin::node_graph
{
// Where the tape's read turns round at once (the end of the reverse run: from
// full speed backwards to full speed forwards within a sample; a release
// while the tape winds backwards, however slowly, to real speed), what plays
// after the turn is what played before it, mirrored: without a node the output
// reflects there, seamlessly. Behind a pulled node it does not: the backwards
// audio was undone by a forward inverse, which gives each frequency back at
// its level but not at its phase (the emphasis heard time-reversed has the
// opposite phase to the one undone), and the inverse's states, built on that
// audio, then ring into the forward audio after the turn.
//
// So one channel's output after such a turn starts as the mirror of the
// output before it, as the tape's reflection sounds, and crossfades to the
// inverse's own output while its states settle on the forward audio. Nothing
// allocates after prepare().
class TurnReflection
{
public:
    // Allocates the mirror's room for `sampleRate`.
    void prepare(double sampleRate);

    // Channel samples [0, numSamples) in place, with the origin each came
    // from (`times`, as the heard runs fill them) and where the tape read at
    // the same samples (`tapeReads`): the stages between the tape and the bank
    // (the vibrato, the oversampler's filters, the Doubler, Wow) play those
    // reads later, blended between neighbours, so the tape's turn is known by
    // the time a sample that blends both sides of it arrives. `undoing`:
    // whether the second bank undid anything in them; where it undoes nothing,
    // the output is the tape's and reflects by itself.
    void process(const double* times, const double* tapeReads, double* samples, std::size_t numSamples,
                 bool undoing) noexcept;

private:
    // How one read moves from sample to sample.
    struct ReadCourse
    {
        double lastTime = std::numeric_limits<double>::quiet_NaN();
        double lastMove = 0.0;
        // The direction the read moves on (0: none yet), and how many samples
        // ago it last moved that way.
        int lastDirection = 0;
        int sinceMovedOn = 0;

        // Notes the move to `time`; returns whether the read turned round at
        // speed there.
        bool turnsAt(double time) noexcept;
        // Notes the moves to `times` for as long as each moves on at speed
        // the way the read moves (where turnsAt() finds no turn); returns how
        // many it noted.
        std::size_t followPlainMoves(const double* times, std::size_t numSamples) noexcept;
    };

    // Where the tape's read last turned round at once, until the bank's read
    // gets there.
    struct TapeTurn
    {
        bool known = false;
        // The origin the read turned at, how far a read blended across the
        // turn may lie from it, and the direction the read moved towards it.
        double at = 0.0;
        double reach = 0.0;
        int towards = 0;
    };

    // Notes the tape's reads up to sample `last` of `tapeReads`, from sample
    // `noted` on, and moves `noted` past it. A read that moves on as the read
    // before it leaves the tape's turn as it stands: the reads are followed
    // on past `last` for as long as they do.
    void noteTapeReads(const double* tapeReads, std::size_t numSamples, std::size_t last, std::size_t& noted) noexcept;
    // Notes one of the tape's reads; where it turns round at speed, keeps
    // the turn for the bank's read to come to.
    void noteTapeRead(double time) noexcept;
    // Notes the bank's read moving to `time`; returns whether it turned round
    // at speed there, or has come to the tape's turn and blends the far side
    // of it in already.
    bool turnsAt(double time) noexcept;
    void startReflection(double time) noexcept;
    // Keeps samples as they are, with their origins, as the latest outputs.
    void record(const double* times, const double* samples, std::size_t numSamples) noexcept;
    // One sample of the crossfade under way, if any, then kept.
    void reflect(double time, double& sample) noexcept;

    std::size_t crossfadeLength = 0;
    // The latest outputs and their origins, twice the crossfade long: the
    // mirror reads back from the turn while the crossfade writes on.
    std::vector<double> outputs;
    std::vector<double> origins;
    std::size_t write = 0;
    // How many of the latest outputs follow on one another (the mirror is
    // only taken from as many).
    std::size_t written = 0;

    ReadCourse read;
    ReadCourse tapeRead;
    TapeTurn tapeTurn;

    // The crossfade under way: samples left, and where the mirror reads.
    std::size_t remaining = 0;
    std::size_t mirrorRead = 0;
};
} // namespace quorin::node_graph

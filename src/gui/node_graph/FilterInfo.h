#pragma once

#include <cstdint>

namespace quorin::node_graph
{
// The biquad that the equaliser view draws for one node: fill in the five inputs, call update(),
// then ask for the magnitude at any frequency. Drawing only; the audio path designs its own filters.
//
// The designs are the Audio EQ Cookbook's, and the view reads a node's quality as the cookbook
// section of the tape stages (AudioDev::FilterIIR::BiquadRBJ) does, not as the equaliser's audio
// filters do (as the cookbook Q itself): low- and high-pass use one fixed resonance whatever the
// node's quality, a peak reads the quality as 1 / bandwidth in octaves, and the shelves, designed by
// BiquadRBJ::designShelf(), squeeze the quality into 0.3 .. 0.79 first.
struct FilterInfo
{
    double a0 = 1.0; // as designed, not normalised
    double a1 = 0.0; // a1 .. b2 are divided by a0
    double a2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double sampleRate = 48000.0; // Hz
    std::int32_t type = 2;       // an sFilterTypesEnum value: 0 LP, 1 LO SHELF, 2 PEAK, 3 HI SHELF, 4 HP
    double frequency = 1000.0;   // Hz
    double quality = 0.707;      // the node's quality parameter, 0.2 .. 5
    double gain = 0.0;           // dB

    // Designs the coefficients from the five inputs.
    void update();

    // The magnitude response in dB at `frequencyHz`, from the designed coefficients.
    float getMagnitudeInDecibels(float frequencyHz) const;
};
} // namespace quorin::node_graph

#pragma once

#include "dsp/eq/NodeCourse.h"

namespace quorin::node_graph
{
// How far the tape's speed may move before the second bank designs its
// sections anew for it.
//
// A section designed for one speed and met by audio played at another
// undoes its emphasis shifted in frequency by the difference: the response
// it gives back is wrong by at most the section's steepest slope times that
// shift. The designs follow the speed once its shift could move a response
// by more than `followedResponseChange`, but never at a step finer than
// `followedSpeedChange`, which holds the steep settings to the step they have
// always been followed at, nor coarser than `widestFollowedSpeedChange`. A mix
// whose reads play apart follows a step of its own, `followedMixSpeedChange`.

// The most, in dB, a design left at another speed may move the response.
constexpr double followedResponseChange = 0.02;

// The finest step, relative: 0.2 %, about a thirtieth of a semitone. Sections
// too steep for the bound at it, and any played close to Nyquist, are followed
// at it all the same, and their response may move by more: the flanks of the
// narrowest peak (quality 5, 24 dB) by a third of a dB away from Nyquist. The
// output's bound (SettingsBound) works each setting's curve out at the nearest
// speed of these steps.
constexpr double followedSpeedChange = 0.002;

// The coarsest step, however gentle the sections: a third of a semitone.
constexpr double widestFollowedSpeedChange = 0.02;

// The step for a mix whose reads play apart (the looper's heads standing
// still beside the tape fading out): its inverse weighs every read and is
// costly to make, and a still head's speed, a few thousandths, jitters by far
// more than the finest step from sample to sample. Each read's speed is
// followed once it moves by a quarter of the speed it was designed for (about
// a third of an octave).
constexpr double followedMixSpeedChange = 0.25;

// An upper bound on how steep the response of `emphasis` gets anywhere: in
// dB per natural-log unit of frequency (dB per neper). A peak's steepest
// flank grows with its gain and its quality; a shelf's with its gain and the
// square of its quality, above the quality 1/sqrt(2) its overshoot sets in.
double steepestSlopeOf(const Emphasis& emphasis) noexcept;

// The step for sections of slopes up to `steepest` (dB per neper) where it
// is the same at any speed: without sections the widest, for sections so steep
// that even undistorted by the prewarping they need it the finest; 0 where
// it depends on the speed.
double followedSpeedChangeAtAnySpeed(double steepest) noexcept;

// The relative change of speed at which sections of slopes up to `steepest`
// (dB per neper), the highest of them at `highestFrequency` when the tape
// plays at speed 1, designed at speeds up to `fastestSpeed`, are made again.
// The bilinear design's prewarping moves a section near Nyquist by more than
// the speed moves it, which the step takes into account.
double followedSpeedChangeFor(double steepest, double highestFrequency, double fastestSpeed,
                              double sampleRate) noexcept;
} // namespace quorin::node_graph

#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

// The thread that decodes and resamples the editor's art off the message thread, and what its work
// checks so that it can stop part-way.
namespace quorin::art_work
{
// Whether the work under way on this thread is asked to stop: the art worker is shutting down. Long
// work (a decode, a resampling) asks between rows and gives an invalid image when it stops. Never
// true on a thread that runs no worker job, such as the message thread.
bool stopRequested();

// The PNG image in `source`, as juce::PNGImageFormat decodes it, row by row, or an invalid image when
// the data is no whole PNG or the decoding was asked to stop. (JUCE's own reader decodes the whole
// image in one call, and a fault in the data crashes it.)
juce::Image decodePng(juce::InputStream& source);

// One thread for the art's work. Its destruction asks the job under way to stop and waits for it:
// a decode or a resampling ends at its next row, however large the image. A job that never asks
// would be waited for to its end; the pool is never left to give up on it and cancel its thread,
// which would end the host's process.
class Worker
{
public:
    ~Worker();

    juce::ThreadPool pool{1};
};
} // namespace quorin::art_work

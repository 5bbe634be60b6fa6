#pragma once

#include "dsp/modules/Detune.h"
#include "dsp/modules/TempoSync.h"

namespace quorin
{
// The stop, recover and rewind times of a tape transport, each set in
// milliseconds or as a tempo division. The Detune stage and the side-chain
// Detune each read them from a group of their own.
struct TransportTimes
{
    SyncedTimeParameter stop;
    SyncedTimeParameter recover;
    SyncedTimeParameter rewind;
};

// The three times with these ids in a group's position book.
template<typename Book>
constexpr TransportTimes transportTimesIn(const Book& book, SyncedTimeIds stop, SyncedTimeIds recover,
                                          SyncedTimeIds rewind) noexcept
{
    // The rewind division's first position reads "off".
    return {syncedTimeIn(book, stop), syncedTimeIn(book, recover),
            syncedTimeIn(book, rewind, static_cast<float>(Detune::rewindOffMs))};
}

// Hands every time that changed since the last call to the transport. Audio thread.
template<typename Group>
void takeTransportTimeChanges(afw::parameters::ProcessorDescriptorParameters<Group>& parameters,
                              const TransportTimes& times, Detune& transport) noexcept
{
    if (const auto stop = takeSyncedTimeChange(parameters, times.stop))
        transport.setStopTime(*stop);
    if (const auto recover = takeSyncedTimeChange(parameters, times.recover))
        transport.setRecoverTime(*recover);
    if (const auto rewind = takeSyncedTimeChange(parameters, times.rewind))
        transport.setRewindTime(*rewind);
}
} // namespace quorin

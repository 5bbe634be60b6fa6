#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

// The Standalone's audio settings offer the device types built into the shared code: ALSA, and JACK
// for the JACK servers Linux users run (PipeWire's included). Listing the types opens no library and
// no device; scripts/jack-standalone-check.sh runs the Standalone under a JACK server.
TEST(StandaloneAudioDevices, OfferAlsaAndJack)
{
    juce::AudioDeviceManager devices;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    devices.createAudioDeviceTypes(types);

    juce::StringArray names;
    for (const auto* type : types)
        names.add(type->getTypeName());
    EXPECT_EQ(names.joinIntoString(", "), "ALSA, JACK");
}

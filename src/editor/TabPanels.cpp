#include "editor/TabPanels.h"

#include "gui/ComponentProperties.h"
#include "gui/SyncSwitch.h"

#include <algorithm>

namespace
{
// Arithmetic of the pages' layouts: every product with a fractional constant is taken in single
// precision and truncated toward zero.
int truncated(float value)
{
    return static_cast<int>(value);
}

// The two rows of a page: 5 px margins top and bottom, the height shared half and half.
struct Rows
{
    explicit Rows(int height)
    {
        const auto available = std::max(0, height - 10);
        const auto top = std::min(available, truncated(static_cast<float>(available) * 0.5f));
        const auto bottom = available - top;
        topCentre = 5 + top / 2;
        bottomCentre = 5 + top + bottom / 2;
    }

    int topCentre = 0;
    int bottomCentre = 0;
};

// Walks along a row from `origin`, giving each control a slice of at most what is left of the
// budget and centring the control on the slice's left edge: the first control sits on the origin,
// and once the budget is spent the rest stack on the last spot.
class RowWalk
{
public:
    RowWalk(int origin, int budget, int centreY)
        : mX(origin)
        , mBudgetLeft(std::max(0, budget))
        , mCentreY(centreY)
    {
    }

    // Where the next control goes, without moving on.
    int position() const noexcept { return mX; }

    void skip(int slice)
    {
        const auto width = std::clamp(slice, 0, mBudgetLeft);
        mX += width;
        mBudgetLeft -= width;
    }

    void place(juce::Component& control, int slice)
    {
        control.setCentrePosition(mX, mCentreY);
        skip(slice);
    }

private:
    int mX;
    int mBudgetLeft;
    int mCentreY;
};

juce::Point<int> centreOf(const juce::Component& control)
{
    const auto box = control.getBounds();
    return {box.getX() + box.getWidth() / 2, box.getY() + box.getHeight() / 2};
}

// The knobs' width, as every layout scales its margins by it.
template<typename Gui>
int knobWidth(const Gui& gui)
{
    return gui.sliders.isEmpty() ? 0 : gui.sliders.getFirst()->getWidth();
}

// The builder's controls are already the page's visible children; adding them again keeps their
// order and makes sure of it.
template<typename Gui>
void showAll(juce::Component& page, const Gui& gui)
{
    for (auto* control : gui.components)
        if (control != nullptr)
            page.addAndMakeVisible(control);
}

// A toggling switch of a group; the builder makes every toggling switch a SwitchButton.
template<typename Gui>
quorin::SwitchButton& switchAt(const Gui& gui, int index)
{
    auto* button = dynamic_cast<quorin::SwitchButton*>(gui.buttons[index]);
    jassert(button != nullptr);
    return *button;
}

// A tempo-sync switch shows the free time knob while off and its synced twin while on; its click
// action (also run when its parameter changes) swaps them, and carries the time across when the
// user turned it. The knob that matches the stored setting shows from the start, with no value
// converted.
template<typename Gui>
void wireSyncSwitch(const Gui& gui, int switchIndex, int freeKnob, int syncedKnob,
                    juce::AudioProcessorValueTreeState& state, PresetManager& presetManager)
{
    auto& syncSwitch = switchAt(gui, switchIndex);
    auto* free = gui.sliders[freeKnob];
    auto* synced = gui.sliders[syncedKnob];

    syncSwitch.getProperties().set(quorin::sButtonTypeIdentifier, 5);
    syncSwitch.onClick = quorin::createHideSyncLambda(syncSwitch, free, synced, &state, &presetManager);

    const auto isSynced = syncSwitch.getToggleState();
    free->setVisible(!isSynced);
    synced->setVisible(isSynced);
}

// A sync switch is the metronome over the top-left corner of its pair of knobs, in front of them;
// the knobs' captions keep clear of it.
template<typename Gui>
void placeSyncSwitch(const Gui& gui, int switchIndex, int freeKnob, int syncedKnob)
{
    quorin::SyncSwitch::loadDrawables();
    const auto art = quorin::SyncSwitch::getDrawables().mMetronomeOn->getDrawableBounds();

    auto* syncSwitch = gui.buttons[switchIndex];
    auto* free = gui.sliders[freeKnob];
    syncSwitch->setBounds(free->getX(), free->getY(), truncated(art.getWidth()), truncated(art.getHeight()));
    free->toBehind(syncSwitch);

    for (auto* knob : {free, gui.sliders[syncedKnob]})
        knob->getProperties().set(quorin::sCaptionIndentIdentifier, syncSwitch->getWidth() + 1);
}

template<typename Gui>
void setAlternativeColours(const Gui& gui, int firstKnob, int lastKnob)
{
    for (int knob = firstKnob; knob <= lastKnob; ++knob)
        gui.sliders[knob]->getProperties().set(quorin::sAlternativeColorsIdentifier, true);
}

// Main and phaser pages: three knobs on top, the rest below, in index order.
template<typename Gui>
void layOutThreeOverRest(const Gui& gui, int width, int height, float bottomSliceShare)
{
    const Rows rows(height);
    const auto margin = truncated(static_cast<float>(knobWidth(gui)) * 0.5f + 45.0f);
    const auto inner = std::max(0, width - 2 * margin);

    RowWalk top(margin, inner, rows.topCentre);
    RowWalk bottom(margin, inner, rows.bottomCentre);
    const auto topSlice = truncated(static_cast<float>(inner) * 0.5f);
    const auto bottomSlice = truncated(static_cast<float>(inner) * bottomSliceShare);

    for (int knob = 0; knob < gui.sliders.size(); ++knob)
    {
        if (knob < 3)
            top.place(*gui.sliders[knob], topSlice);
        else
            bottom.place(*gui.sliders[knob], bottomSlice);
    }
}
} // namespace

//==============================================================================
MainTab::MainTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures)
    : mGui(quorin::ConfigurationDescriptor::mainTab, state, gestures, this, {})
{
    showAll(*this, mGui);
}

void MainTab::resized()
{
    layOutThreeOverRest(mGui, getWidth(), getHeight(), 0.33f);
}

//==============================================================================
namespace
{
// Knob positions of the side-chain group.
namespace sidechain_knobs
{
constexpr int firstDepth = 0, lastDepth = 7;
constexpr int highPass = 8, lowPass = 9, gain = 10, attack = 11, release = 12, attackSynced = 13, releaseSynced = 14;
} // namespace sidechain_knobs
} // namespace

SidechainTab::SidechainTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures,
                           PresetManager& presetManager)
    : mGui(quorin::ConfigurationDescriptor::sidechain, state, gestures, this, {})
{
    using namespace sidechain_knobs;
    showAll(*this, mGui);

    wireSyncSwitch(mGui, 0, attack, attackSynced, state, presetManager);
    wireSyncSwitch(mGui, 1, release, releaseSynced, state, presetManager);
    setAlternativeColours(mGui, firstDepth, lastDepth);
}

void SidechainTab::paint(juce::Graphics& g)
{
    mArt.draw(g, getLocalBounds().toFloat());
}

void SidechainTab::resized()
{
    using namespace sidechain_knobs;
    const auto& knobs = mGui.sliders;
    const Rows rows(getHeight());

    const auto inner = std::max(0, getWidth() - 10);
    const auto left = std::min(inner, truncated(static_cast<float>(inner) * 0.42f));
    const auto halfKnob = truncated(static_cast<float>(knobWidth(mGui)) * 0.5f);
    const auto leftWidth = std::max(0, left - 2 * halfKnob);
    const auto leftStep = static_cast<float>(leftWidth) * 0.5f;
    const auto rightWidth = std::max(0, inner - left - 2 * halfKnob);
    const auto rightStep = static_cast<float>(rightWidth) / 3.0f;

    // The filter pair on the lower left.
    const auto toHighPass = std::min(leftWidth, truncated(0.3f * leftStep));
    const auto toLowPass = std::min(leftWidth - toHighPass, truncated(1.2f * leftStep));
    knobs[highPass]->setCentrePosition(halfKnob + toHighPass, rows.bottomCentre);
    knobs[lowPass]->setCentrePosition(halfKnob + toHighPass + toLowPass, rows.bottomCentre);

    // Gain, attack and release on the upper left; each synced time covers its free twin.
    RowWalk envelope(halfKnob, leftWidth, rows.topCentre);
    for (const auto knob : {gain, attack, release})
        envelope.place(*knobs[knob], truncated(leftStep));
    knobs[attackSynced]->setCentrePosition(centreOf(*knobs[attack]));
    knobs[releaseSynced]->setCentrePosition(centreOf(*knobs[release]));

    // The depths in two rows of four, the lower row 30 px further left.
    const int depthSlices[] = {truncated(rightStep - 10.0f), truncated(rightStep + 20.0f), truncated(rightStep - 10.0f),
                               0};
    RowWalk upperDepths(halfKnob + left + 10, rightWidth, rows.topCentre);
    RowWalk lowerDepths(halfKnob + left - 20, rightWidth, rows.bottomCentre);
    for (int i = 0; i < 4; ++i)
    {
        upperDepths.place(*knobs[firstDepth + i], depthSlices[i]);
        lowerDepths.place(*knobs[firstDepth + 4 + i], depthSlices[i]);
    }

    placeSyncSwitch(mGui, 0, attack, attackSynced);
    placeSyncSwitch(mGui, 1, release, releaseSynced);
}

//==============================================================================
namespace
{
namespace detune_controls
{
// Knobs: each free time is followed by its synced twin.
constexpr int stopTime = 0, recoverTime = 2, rewindTime = 4, vibratoRange = 6, vibratoSpeed = 7;
// Switches: the three sync switches in time order, then freeze and tape stop.
constexpr int freeze = 3, tapeStop = 4;
} // namespace detune_controls
} // namespace

DetuneTab::DetuneTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures,
                     PresetManager& presetManager)
    : mGui(quorin::ConfigurationDescriptor::detune, state, gestures, this, {})
{
    using namespace detune_controls;
    showAll(*this, mGui);

    for (const auto onOff : {freeze, tapeStop})
        mGui.buttons[onOff]->getProperties().set(quorin::sButtonTypeIdentifier, 4);
    setAlternativeColours(mGui, vibratoRange, vibratoSpeed);

    for (int time = 0; time < 3; ++time)
        wireSyncSwitch(mGui, time, 2 * time, 2 * time + 1, state, presetManager);
}

void DetuneTab::paint(juce::Graphics& g)
{
    mArt.draw(g, getLocalBounds().toFloat());
}

void DetuneTab::resized()
{
    using namespace detune_controls;
    const auto& knobs = mGui.sliders;
    const auto& switches = mGui.buttons;
    const Rows rows(getHeight());

    // The on/off switches take a knob's size.
    for (const auto onOff : {freeze, tapeStop})
        switches[onOff]->setSize(knobs[0]->getWidth(), knobs[0]->getHeight());

    const auto margin = truncated(static_cast<float>(knobWidth(mGui)) * 0.5f + 45.0f);
    const auto inner = std::max(0, getWidth() - 2 * margin);

    // Top row: the three times (each pair on one spot) and the vibrato depth.
    RowWalk top(margin, inner, rows.topCentre);
    const auto topSlice = truncated(static_cast<float>(inner) / 3.0f);
    for (const auto time : {stopTime, recoverTime, rewindTime})
    {
        knobs[time]->setCentrePosition(top.position(), rows.topCentre);
        knobs[time + 1]->setCentrePosition(top.position(), rows.topCentre);
        top.skip(topSlice);
    }
    top.place(*knobs[vibratoRange], topSlice);

    // Bottom row, 30 px in from each side.
    const auto bottomInner = std::max(0, inner - 60);
    const auto bottomSlice = truncated(static_cast<float>(bottomInner) * 0.5f);
    RowWalk bottom(margin + 30, bottomInner, rows.bottomCentre);
    bottom.place(*switches[freeze], bottomSlice);
    bottom.place(*switches[tapeStop], bottomSlice);
    bottom.place(*knobs[vibratoSpeed], bottomSlice);

    for (int time = 0; time < 3; ++time)
        placeSyncSwitch(mGui, time, 2 * time, 2 * time + 1);
}

//==============================================================================
namespace
{
namespace sidechain_detune_knobs
{
constexpr int bias = 0, release = 1, highPass = 2, lowPass = 3;
// The three free times, then their synced twins in the same order.
constexpr int firstTime = 4, firstSyncedTime = 7, lastKnob = 9;
} // namespace sidechain_detune_knobs
} // namespace

SidechainDetuneTab::SidechainDetuneTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures,
                                       PresetManager& presetManager)
    : mGui(quorin::ConfigurationDescriptor::sidechain_detune, state, gestures, this, {})
{
    using namespace sidechain_detune_knobs;
    showAll(*this, mGui);

    for (int time = 0; time < 3; ++time)
        wireSyncSwitch(mGui, time, firstTime + time, firstSyncedTime + time, state, presetManager);
    setAlternativeColours(mGui, firstTime, lastKnob);
}

void SidechainDetuneTab::paint(juce::Graphics& g)
{
    mArt.draw(g, getLocalBounds().toFloat());
}

void SidechainDetuneTab::resized()
{
    using namespace sidechain_detune_knobs;
    const auto& knobs = mGui.sliders;
    const Rows rows(getHeight());

    const auto inner = std::max(0, getWidth() - 90);
    const auto right = std::min(inner, truncated(static_cast<float>(inner) * 0.5f));
    const auto left = inner - right;
    const auto margin = truncated(static_cast<float>(knobWidth(mGui)) * 0.5f + 10.0f);
    const auto rightWidth = std::max(0, right - 2 * margin);
    const auto leftWidth = std::max(0, left - 2 * margin);
    const auto rightOrigin = left + margin + 60;

    // The times on the right: stop above, recover and rewind below; each synced twin on its free one.
    const juce::Point<int> timeCentres[] = {{rightOrigin + rightWidth / 2, rows.topCentre},
                                            {rightOrigin, rows.bottomCentre},
                                            {rightOrigin + rightWidth, rows.bottomCentre}};
    for (int time = 0; time < 3; ++time)
        knobs[firstTime + time]->setCentrePosition(timeCentres[time]);
    for (int time = 0; time < 3; ++time)
        knobs[firstSyncedTime + time]->setCentrePosition(timeCentres[time]);

    // The key detector on the left, the filter row 30 px further right.
    knobs[bias]->setCentrePosition(margin + 15, rows.topCentre);
    knobs[release]->setCentrePosition(margin + 15 + leftWidth, rows.topCentre);
    knobs[highPass]->setCentrePosition(margin + 45, rows.bottomCentre);
    knobs[lowPass]->setCentrePosition(margin + 45 + leftWidth, rows.bottomCentre);

    for (int time = 0; time < 3; ++time)
        placeSyncSwitch(mGui, time, firstTime + time, firstSyncedTime + time);
}

//==============================================================================
PhaserTab::PhaserTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures)
    : mGui(quorin::ConfigurationDescriptor::phaser, state, gestures, this, {})
{
    showAll(*this, mGui);
}

void PhaserTab::paint(juce::Graphics& g)
{
    mArt.draw(g, getLocalBounds().toFloat());
}

void PhaserTab::resized()
{
    layOutThreeOverRest(mGui, getWidth(), getHeight(), 0.5f);
}

//==============================================================================
ResonatorTab::ResonatorTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures)
    : mGui(quorin::ConfigurationDescriptor::resonator, state, gestures, this, {})
{
    showAll(*this, mGui);

    // Knob 2b is band b's resonance, knob 2b + 1 its gain.
    for (int knob = 0; knob < mGui.sliders.size(); ++knob)
    {
        if (knob % 2 == 1)
        {
            auto* resonance = mGui.sliders[knob - 1];
            auto* gain = mGui.sliders[knob];
            gain->onValueChange = [resonance, gain] { resonance->setEnabled(gain->getValue() != gain->getMinimum()); };
            gain->onValueChange();
        }

        mGui.sliders[knob]->getProperties().set(quorin::sNodeIdIdentifier, static_cast<double>(knob / 2));
    }
}

void ResonatorTab::paint(juce::Graphics& g)
{
    mArt.draw(g, getLocalBounds().toFloat());
}

void ResonatorTab::resized()
{
    const Rows rows(getHeight());
    const auto margin = truncated(static_cast<float>(knobWidth(mGui)) * 0.5f + 35.0f);
    const auto inner = std::max(0, getWidth() - 2 * margin);
    const auto unit = static_cast<float>(inner) / 5.0f;
    const auto gainStep = truncated(1.2f * unit);
    const auto resonanceStep = truncated(unit / 1.2f);

    // Each band's gain sits one resonance step right of its resonance; the next band follows a gain
    // step further on. Three bands per row, the lower row 30 px further right.
    RowWalk top(margin - 15, inner, rows.topCentre);
    RowWalk bottom(margin + 15, inner, rows.bottomCentre);
    for (int knob = 0; knob < mGui.sliders.size(); ++knob)
    {
        auto& row = knob < 6 ? top : bottom;
        row.place(*mGui.sliders[knob], knob % 2 == 0 ? resonanceStep : gainStep);
    }
}

#pragma once

#include "parameters/NonAudioParameters.h"

#include <vector>

namespace afw::parameters
{
// Shows one tab of the editor at a time. The shown tab is the non-automatable value "selectedTab";
// group i of the panels is visible exactly while it names tab i, and the controls of button group i
// then carry the component property "selectedTab" = true, which the look-and-feel draws as
// selected. A click on a control of another tab selects that tab; a click on a control of the shown
// tab goes back to tab 0.
//
// A stored value that names no tab (a session from elsewhere, a hand-edited state) shows tab 0
// rather than no panel at all. Panels and controls are only ever touched on the message thread: a
// state restored on a host thread hands the update over.
class TabManager : public NonAudioParameterManager, public juce::MouseListener
{
public:
    // Property id of the shown tab in "NonAudioParameters", and name of the selected flag of tab
    // controls. Every other name for it refers to this one.
    static inline const juce::Identifier sSelectedTab{"selectedTab"};

    // One entry per tab index; null entries are skipped.
    using Groups = std::vector<std::vector<juce::Component*>>;

    explicit TabManager(juce::AudioProcessorValueTreeState& state);
    ~TabManager() override;

    // Takes the controls that open each tab and the panels each tab shows, listens to the controls'
    // clicks, and shows the stored tab at once. Called once, by the editor that owns them all, with
    // the same number of groups in both.
    void setTabComponents(Groups buttonGroups, Groups panelGroups);

    void mouseUp(const juce::MouseEvent& event) override;

    // The tab a stored value shows: the index it equals (as juce::var compares: "2", 2 and 2.0 name
    // tab 2), or 0 when it names none of the numTabs tabs.
    static int tabShownFor(const juce::var& storedValue, int numTabs);

private:
    using Group = std::vector<juce::Component::SafePointer<juce::Component>>;

    static std::vector<Group> makeGroups(const Groups& groups);
    int numTabs() const;
    void showTab(const juce::var& storedValue);

    std::vector<Group> mTabButtons;
    std::vector<Group> mTabPanels;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TabManager)
    JUCE_DECLARE_NON_COPYABLE(TabManager)
};
} // namespace afw::parameters

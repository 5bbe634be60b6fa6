#include "parameters/TabManager.h"

#include <cmath>

namespace afw::parameters
{
TabManager::TabManager(juce::AudioProcessorValueTreeState& state)
    : NonAudioParameterManager(state, sSelectedTab.toString())
{
    // Built here, on the constructing thread, so that a restore on a host thread only reads it.
    juce::WeakReference<TabManager> anchor(this);

    callback = [this](juce::Value& shownTab)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            showTab(shownTab.getValue());
            return;
        }

        // A state restored on a host thread: the panels follow on the message thread, with the value
        // as it stands by then.
        juce::MessageManager::callAsync(
            [manager = juce::WeakReference<TabManager>(this)]
            {
                if (manager != nullptr)
                    manager->showTab(manager->value.getValue());
            });
    };
}

TabManager::~TabManager()
{
    for (auto& group : mTabButtons)
        for (auto& button : group)
            if (button != nullptr)
                button->removeMouseListener(this);
}

std::vector<TabManager::Group> TabManager::makeGroups(const Groups& groups)
{
    std::vector<Group> result;
    result.reserve(groups.size());
    for (const auto& group : groups)
        result.emplace_back(group.begin(), group.end());
    return result;
}

void TabManager::setTabComponents(Groups buttonGroups, Groups panelGroups)
{
    jassert(buttonGroups.size() == panelGroups.size());

    mTabButtons = makeGroups(buttonGroups);
    for (auto& group : mTabButtons)
        for (auto& button : group)
            if (button != nullptr)
                button->addMouseListener(this, false);

    mTabPanels = makeGroups(panelGroups);

    // At once, on the thread that builds the editor: a plug-in wrapper may build it before the host's
    // thread has become the message thread.
    showTab(value.getValue());
}

int TabManager::numTabs() const
{
    return static_cast<int>(std::max(mTabButtons.size(), mTabPanels.size()));
}

int TabManager::tabShownFor(const juce::var& storedValue, int numTabs)
{
    for (int tab = 0; tab < numTabs; ++tab)
        if (storedValue.equals(juce::var(tab)))
            return tab;
    return 0;
}

void TabManager::showTab(const juce::var& storedValue)
{
    const int shown = tabShownFor(storedValue, numTabs());

    for (int tab = 0; tab < numTabs(); ++tab)
    {
        const bool isShown = tab == shown;
        const auto index = static_cast<size_t>(tab);

        if (index < mTabButtons.size())
            for (auto& button : mTabButtons[index])
                if (button != nullptr)
                {
                    button->getProperties().set(sSelectedTab, isShown);
                    button->repaint();
                }

        if (index < mTabPanels.size())
            for (auto& panel : mTabPanels[index])
                if (panel != nullptr)
                    panel->setVisible(isShown);
    }
}

void TabManager::mouseUp(const juce::MouseEvent& event)
{
    // A press and release more than about a pixel apart is a drag (a knob being turned), not a click.
    const auto distance = event.mouseDownPosition.getDistanceFrom(event.position);
    if (std::nearbyint(distance) > 1.0f)
        return;

    auto* clicked = event.eventComponent;
    if (clicked == nullptr)
        return;

    if (static_cast<bool>(clicked->getProperties().getWithDefault(sSelectedTab, false)))
    {
        value = 0;
        return;
    }

    for (size_t tab = 0; tab < mTabButtons.size(); ++tab)
        for (auto& button : mTabButtons[tab])
            if (button != nullptr && button.getComponent() == clicked)
            {
                value = static_cast<int>(tab);
                return;
            }
}
} // namespace afw::parameters

#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/OnOffSwitch.h"
#include "gui/SharedUntilShutdown.h"
#include "gui/SyncSwitch.h"
#include "support/ComponentImages.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
using quorin::QuorinGeneralLookAndFeel;

// An editor's worth of buttons that paint with the shared art: a selected cell (close cross), a
// hovered cell with a sub-panel (tool icon), an on/off switch and a sync switch.
struct MiniEditor
{
    explicit MiniEditor(QuorinGeneralLookAndFeel& lookAndFeel)
    {
        root.setSize(400, 60);
        const int types[] = {0, 0, 4, 5};
        for (int i = 0; i < 4; ++i)
        {
            auto& button = buttons[static_cast<size_t>(i)];
            button.setButtonText("CELL");
            button.setName("SWITCH");
            button.getProperties().set(quorin::sButtonTypeIdentifier, types[i]);
            button.setBounds(i * 100, 0, 90, 50);
            root.addAndMakeVisible(button);
        }
        buttons[0].getProperties().set(quorin::sSelectedTab, true);
        buttons[1].getProperties().set(quorin::sHoveredIdentifier, true);
        buttons[1].getProperties().set(quorin::sSubPanelIdentifier, true);
        buttons[2].setToggleState(true, juce::dontSendNotification);
        buttons[3].setToggleState(true, juce::dontSendNotification);
        root.setLookAndFeel(&lookAndFeel);
    }

    ~MiniEditor() { root.setLookAndFeel(nullptr); }

    juce::Image paint() { return test::paintToImage(root); }

    juce::Component root;
    std::array<juce::TextButton, 4> buttons;
};

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST(LookAndFeelLifetimeTest, TwoEditorsShareTheArtInEitherOrderOfCreationAndDestruction)
{
    for (const bool firstGoesFirst : {true, false})
    {
        SCOPED_TRACE(firstGoesFirst ? "first editor closes first" : "second editor closes first");

        auto firstLookAndFeel = std::make_unique<QuorinGeneralLookAndFeel>();
        auto first = std::make_unique<MiniEditor>(*firstLookAndFeel);
        const auto reference = first->paint();
        const auto* cross = &QuorinGeneralLookAndFeel::getCloseButtonDrawable();
        const auto* gear = &QuorinGeneralLookAndFeel::getToolboxIconDrawable();
        const auto* metronome = quorin::SyncSwitch::getDrawables().mMetronomeOn.get();
        const auto* onWord = quorin::OnOffSwitch::getDrawables().mOnGold.get();

        // A second editor opens: the first keeps painting the same, with the same drawings.
        auto secondLookAndFeel = std::make_unique<QuorinGeneralLookAndFeel>();
        auto second = std::make_unique<MiniEditor>(*secondLookAndFeel);
        quorin::SyncSwitch::loadDrawables(); // a tab panel's layout asks again
        EXPECT_EQ(&QuorinGeneralLookAndFeel::getCloseButtonDrawable(), cross);
        EXPECT_EQ(&QuorinGeneralLookAndFeel::getToolboxIconDrawable(), gear);
        EXPECT_EQ(quorin::SyncSwitch::getDrawables().mMetronomeOn.get(), metronome);
        EXPECT_EQ(quorin::OnOffSwitch::getDrawables().mOnGold.get(), onWord);
        EXPECT_TRUE(sameImage(first->paint(), reference));
        EXPECT_TRUE(sameImage(second->paint(), reference));

        if (firstGoesFirst)
        {
            first.reset();
            firstLookAndFeel.reset();
            EXPECT_TRUE(sameImage(second->paint(), reference));
            second.reset();
            secondLookAndFeel.reset();
        }
        else
        {
            second.reset();
            secondLookAndFeel.reset();
            EXPECT_TRUE(sameImage(first->paint(), reference));
            first.reset();
            firstLookAndFeel.reset();
        }

        // With every editor closed the art stays for the next one.
        QuorinGeneralLookAndFeel next;
        MiniEditor reopened(next);
        EXPECT_TRUE(sameImage(reopened.paint(), reference));
    }
}

// A shared object that records its own deletion.
struct Tracked
{
    ~Tracked() { *deleted = true; }
    std::shared_ptr<bool> deleted = std::make_shared<bool>(false);
};

TEST(LookAndFeelLifetimeTest, SharedArtAndFontsGoWhenJuceShutsDownAndComeBackForTheNextEditor)
{
    const auto deleted = afw::gui::SharedUntilShutdown<Tracked>::get().deleted;
    QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::book];
    juce::Image before;
    {
        QuorinGeneralLookAndFeel lookAndFeel;
        before = MiniEditor(lookAndFeel).paint();
    }

    // What JUCE does first when the last plug-in instance of a process goes away.
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_TRUE(*deleted);
    EXPECT_FALSE(afw::gui::SharedUntilShutdown<Tracked>::exists());

    // The host creates a new instance: everything is made again.
    QuorinGeneralLookAndFeel lookAndFeel;
    EXPECT_TRUE(
        QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::book].getTypefaceName().startsWith("Lato"));
    EXPECT_TRUE(sameImage(MiniEditor(lookAndFeel).paint(), before));
}
} // namespace

// Writes build/snapshots/contact-sheet.png: every control of the drawing layer in every state, at twice the
// design size, for a reviewer to look at.

#include "gui/BypassButton.h"
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/MomentaryButton.h"
#include "gui/QuorinComboBoxControl2.h"
#include "gui/QuorinSlider.h"
#include "gui/QuorinTabSlider.h"
#include "gui/SidechainButton.h"
#include "gui/SyncSwitch.h"
#include "gui/TabButtonManager.h"
#include "gui/VectorArt.h"
#include "parameters/NodeGraphDescriptor.h"
#include "support/ComponentFlags.h"
#include "support/ComponentImages.h"
#include "support/MouseEvents.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
using quorin::QuorinGeneralLookAndFeel;
using test::setProperty;

// Every coordinate below is in design units; the image is allocated at twice the design size and
// the graphics context scales by 2, so a 900 by 1400 sheet becomes an 1800 by 2800 pixel image
// before it is cropped.
constexpr float sheetScale = 2.0f;
const juce::Colour sheetBackground{0xFF0E0E0E};
const juce::Colour labelColour{0xFF8A8A8A};

// Lays tiles out in rows: each tile is a component painted at its size with a caption below it.
class Sheet
{
public:
    // The image is created cleared. It must be declared before g so that it exists when the
    // graphics context is built over it. The background is filled before the scale transform is
    // added.
    Sheet()
        : image(juce::Image::ARGB, static_cast<int>(width * sheetScale), static_cast<int>(height * sheetScale), true)
        , g(image)
    {
        g.fillAll(sheetBackground);
        g.addTransform(juce::AffineTransform::scale(sheetScale));
    }

    // Starts a fresh row so the heading never shares a line with tiles. It draws the text in a
    // 16-unit band and moves y down 20, so the next tile begins 4 units under the heading.
    void heading(const juce::String& text)
    {
        newRow();
        g.setColour(juce::Colours::white);
        g.setFont(QuorinGeneralLookAndFeel::makeFont(QuorinGeneralLookAndFeel::medium, 13.0f, 0.0f));
        g.drawText(text, juce::Rectangle<float>(margin, y, width - 2 * margin, 16.0f), juce::Justification::left);
        y += 20.0f;
    }

    // Tiles go left to right and wrap when the next one would cross the right margin. A tile is at
    // least 70 units wide so that captions under narrow controls such as 20-unit dots still fit.
    // With 85-unit cells each step is 97 units, so the tenth tile would reach 12 + 9 × 97 + 85 =
    // 970, which is more than 888, and it starts a new row.
    void tile(juce::Component& component, const juce::String& caption, juce::Colour background = {})
    {
        const auto w = static_cast<float>(component.getWidth());
        const auto h = static_cast<float>(component.getHeight());
        const auto tileWidth = std::max(w, 70.0f);

        if (x + tileWidth > width - margin)
            newRow();

        // A default Colour is fully transparent, so a tile gets a fill only when a background is
        // passed. The fill spans the whole tile width, not just the component.
        if (!background.isTransparent())
        {
            g.setColour(background);
            g.fillRect(x, y, tileWidth, h);
        }

        {
            // Saving the state undoes the translation and the clip once this tile is painted, so
            // neither carries into later tiles. The clip keeps the component and its children
            // inside their own box.
            juce::Graphics::ScopedSaveState state(g);
            g.addTransform(juce::AffineTransform::translation(x, y));
            g.reduceClipRegion(component.getLocalBounds());
            component.paintEntireComponent(g, false);
        }

        // The caption sits 2 units below the component, in a box 22 units high that takes up to
        // two lines.
        g.setColour(labelColour);
        g.setFont(QuorinGeneralLookAndFeel::makeFont(QuorinGeneralLookAndFeel::book, 9.5f, 0.0f));
        g.drawFittedText(caption, juce::Rectangle<float>(x, y + h + 2.0f, tileWidth, 22.0f).toNearestInt(),
                         juce::Justification::centredTop, 2);

        // The tallest tile sets the row height: component height plus 2 + 22 + 2 units for the
        // caption.
        rowHeight = std::max(rowHeight, h + 26.0f);
        x += tileWidth + gap;
    }

    // A tile drawn by a function into a box of the given size.
    void drawing(float w, float h, const juce::String& caption, const std::function<void(juce::Graphics&)>& draw)
    {
        // This local component turns a draw function into something tile can paint. It only lives
        // for this call, which is enough because tile paints it at once.
        struct Drawing : juce::Component
        {
            std::function<void(juce::Graphics&)> draw;
            void paint(juce::Graphics& graphics) override { draw(graphics); }
        } component;
        component.draw = draw;
        // Sizes are truncated to whole units; for example, an icon box 50.4 wide becomes 50.
        component.setSize(static_cast<int>(w), static_cast<int>(h));
        tile(component, caption);
    }

    // Only the part actually drawn is written, so the empty bottom of the 2800-pixel image is left
    // out.
    juce::File save() { return test::saveSnapshot(image.getClippedImage(usedArea()), "contact-sheet"); }

private:
    // A row adds its height only if it holds at least one tile (x beyond the margin). So a heading
    // at the very start, or right after another heading, does not leave an empty gap.
    void newRow()
    {
        if (x > margin)
            y += rowHeight;
        x = margin;
        rowHeight = 0.0f;
    }

    // Full width, and height down to the bottom of the last row plus a margin, scaled. For
    // example, y = 1000 with rowHeight = 70 gives (1000 + 70 + 12) × 2 = 2164 pixels. Anything
    // laid out below 1400 units falls outside the image and is not drawn.
    juce::Rectangle<int> usedArea() const
    {
        return {0, 0, image.getWidth(), static_cast<int>((y + rowHeight + margin) * sheetScale)};
    }

    static constexpr float width = 900.0f, height = 1400.0f, margin = 12.0f, gap = 12.0f;
    juce::Image image;
    juce::Graphics g;
    // The layout cursor: x and y are where the next tile starts, and rowHeight is the tallest tile
    // in the current row so far.
    float x = margin, y = margin, rowHeight = 0.0f;
};

// A mid-bar module with its furniture, as the editor decorates it.
struct Module
{
    // Momentary modules get a momentary text button as bypass, and the others get the drawable
    // bypass button. The manager receives raw pointers to both the bypass and the module. A
    // text-button bypass is marked ButtonType 1, the dot style.
    Module(std::unique_ptr<juce::Component> moduleComponent, const juce::String& name, const char* icon,
           bool withSidechain, bool momentary = false)
        : module(std::move(moduleComponent))
    {
        module->setName(name);
        if (momentary)
            bypass = std::make_unique<afw::gui::MomentaryButton<juce::TextButton>>();
        else
            bypass = quorin::BypassButton::createDrawableButton(name);
        // The bypass starts on; the knob states below switch it off for the muted case.
        bypass->setToggleState(true, juce::dontSendNotification);
        if (auto* text = dynamic_cast<juce::TextButton*>(bypass.get()))
            setProperty(*text, quorin::sButtonTypeIdentifier, 1);
        manager = std::make_unique<quorin::TabButtonManager>(bypass.get(), module.get(), icon, withSidechain);
        if (momentary)
            manager->setBypassIsMomentary(true);
        module->setSize(85, 42);
    }

    // Destroys the module first, then the bypass, then the manager. The default member order would
    // destroy the manager first. Here the manager, which holds pointers to the other two, is the
    // last to go.
    ~Module()
    {
        module.reset();
        bypass.reset();
        manager.reset();
    }

    // Runs the manager's timer callback directly, so its timed update is done before a tile is
    // painted, without a message loop.
    void settle() { manager->timerCallback(); }

    std::unique_ptr<juce::Component> module;
    std::unique_ptr<juce::Button> bypass;
    std::unique_ptr<quorin::TabButtonManager> manager;
};

TEST(ContactSheet, WritesEveryControlInEveryState)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    // Controls are added to this parent rather than given the look-and-feel one by one, and they
    // take it from their parent.
    juce::Component editor; // carries the look-and-feel for every control below
    editor.setLookAndFeel(&lookAndFeel);
    Sheet sheet;

    // Adding a control to the editor and then sending a look-and-feel change makes it use the
    // inherited look-and-feel before it is painted. Each control removes itself from the editor
    // when its scope ends.
    const auto adopt = [&](juce::Component& c)
    {
        editor.addAndMakeVisible(c);
        c.sendLookAndFeelChange();
    };

    //==========================================================================
    sheet.heading("Mid-bar caption cells (ButtonType 0) and the first mid-bar button (ButtonType 3)");
    struct CellState
    {
        const char* caption;
        bool hovered, selected, subPanel, muted;
    };
    const CellState cellStates[] = {
        {"idle", false, false, false, false},
        {"hovered", true, false, false, false},
        {"hovered, sub-panel", true, false, true, false},
        {"selected", false, true, true, false},
        {"selected + hovered", true, true, true, false},
        {"muted", false, false, false, true},
    };
    // Six states for each of two styles give twelve tiles, which wrap onto a second row. Only
    // style 3 also gets the toggle state when selected; style 0 shows selection through the
    // property alone.
    for (const int style : {0, 3})
        for (const auto& state : cellStates)
        {
            juce::TextButton cell(style == 0 ? "RESONATOR" : "DOUBLER");
            adopt(cell);
            setProperty(cell, quorin::sButtonTypeIdentifier, style);
            setProperty(cell, quorin::sHoveredIdentifier, state.hovered);
            setProperty(cell, quorin::sSelectedTab, state.selected);
            setProperty(cell, quorin::sSubPanelIdentifier, state.subPanel);
            setProperty(cell, quorin::sMutedIdentifier, state.muted);
            cell.setToggleState(style == 3 && state.selected, juce::dontSendNotification);
            cell.setSize(85, 42);
            sheet.tile(cell, juce::String("style ") + juce::String(style) + ": " + state.caption);
        }

    //==========================================================================
    sheet.heading("Mid-bar knobs (QuorinSlider) with icon, bypass and side-chain link");
    struct KnobState
    {
        const char* caption;
        double value;
        bool hovered, selected, muted, highlighted, typing;
    };
    const KnobState knobStates[] = {
        {"idle 35 %", 0.35, false, false, false, false, false},
        {"hovered: value shown", 0.35, true, false, false, false, false},
        {"selected", 0.7, false, true, false, false, false},
        {"muted (module off)", 0.5, false, false, true, false, false},
        {"side-chain active", 0.5, false, false, false, true, false},
        {"at 0", 0.0, false, false, false, false, false},
        {"at 1", 1.0, false, false, false, false, false},
        {"typing 12.5", 0.35, true, false, false, false, true},
    };
    // The icon and name arrays run in parallel, and knobIndex wraps modulo 8, so the eight knob
    // states each use a different module.
    const char* const knobIcons[] = {BinaryData::wow_svg,       BinaryData::shake_svg, BinaryData::hiss_svg,
                                     BinaryData::squeal_svg,    BinaryData::harm_svg,  BinaryData::magnet_svg,
                                     BinaryData::resonator_svg, BinaryData::phaser_svg};
    const char* const knobNames[] = {"WOW", "SHAKE", "HISS", "SQUEAL", "HARM", "MAGNET", "RESONATOR", "PHASER"};
    int knobIndex = 0;
    for (const auto& state : knobStates)
    {
        // The slider is moved into the Module, which owns it until the end of the iteration. The
        // raw pointer stays valid for that long.
        auto slider = std::make_unique<quorin::QuorinSlider>();
        auto* knob = slider.get();
        knob->setRange(0.0, 1.0);
        // Shows the normalised value as a percentage; for example, 0.35 becomes "35.0%".
        knob->textFromValueFunction = [](double v) { return juce::String(v * 100.0, 1) + "%"; };
        Module module(std::move(slider), knobNames[knobIndex], knobIcons[knobIndex], true);
        knobIndex = (knobIndex + 1) % 8;
        module.manager->mHideIconOnHover = true;
        adopt(*knob);
        knob->setValue(state.value, juce::dontSendNotification);
        // Muting is done through the bypass toggle with a notification, unlike the caption cells,
        // which use sMutedIdentifier.
        module.bypass->setToggleState(!state.muted, juce::sendNotification);
        setProperty(*knob, quorin::sHoveredIdentifier, state.hovered);
        setProperty(*knob, quorin::sSelectedTab, state.selected);
        setProperty(*knob, quorin::sSubPanelIdentifier, true);
        // The knob must already have a child at index 0 here: getChildComponent returns nullptr
        // for a missing index, and the result is dereferenced.
        setProperty(*knob->getChildComponent(0), quorin::sHighlightedIdentifier, state.highlighted);
        if (state.typing)
        {
            // A double-click at (40, 20) opens the value entry. Then every label child that has an
            // open editor gets "12.5" without notifying listeners, so the tile shows text being
            // typed.
            knob->mouseDoubleClick(test::makeMouseEvent(*knob, {40.0f, 20.0f}));
            for (auto* child : knob->getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child))
                    if (auto* entry = label->getCurrentTextEditor())
                        entry->setText("12.5", false);
        }
        module.settle();
        sheet.tile(*knob, state.caption);
        // Runs only after the tile is painted, so the picture still shows the open entry.
        if (state.typing)
            knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    }

    //==========================================================================
    sheet.heading("Module buttons, oversampling choice");
    {
        Module doubler(std::make_unique<juce::TextButton>("DOUBLER"), "DOUBLER", BinaryData::doubler_svg, false);
        Module detune(std::make_unique<juce::TextButton>("DETUNE"), "DETUNE", BinaryData::detune_svg, true, true);
        Module sidechain(std::make_unique<juce::TextButton>("SIDECHAIN"), "SIDECHAIN", BinaryData::sidechain_svg,
                         false);
        // An empty name shows how the furniture looks with no caption text.
        Module unnamed(std::make_unique<juce::TextButton>(), "", BinaryData::sidechain_svg, true);
        for (auto* m : {&doubler, &detune, &sidechain, &unnamed})
            adopt(*m->module);

        // Each property or toggle change is followed by settle, so the manager's update shows in
        // the tile painted right after it.
        doubler.settle();
        sheet.tile(*doubler.module, "Doubler");
        setProperty(*doubler.module, quorin::sHoveredIdentifier, true);
        doubler.settle();
        sheet.tile(*doubler.module, "Doubler hovered");
        doubler.bypass->setToggleState(false, juce::sendNotification);
        setProperty(*doubler.module, quorin::sHoveredIdentifier, false);
        doubler.settle();
        sheet.tile(*doubler.module, "Doubler off");
        detune.settle();
        sheet.tile(*detune.module, "Detune (momentary)");
        // Held is shown by turning the momentary bypass on without a notification.
        detune.bypass->setToggleState(true, juce::dontSendNotification);
        setProperty(*detune.module, quorin::sSelectedTab, true);
        detune.settle();
        sheet.tile(*detune.module, "Detune held, selected");
        sidechain.settle();
        sheet.tile(*sidechain.module, "Side-chain");
        setProperty(*unnamed.module, quorin::sHoveredIdentifier, true);
        unnamed.settle();
        sheet.tile(*unnamed.module, "unnamed, hovered");

        juce::ComboBox oversampling("oversampling");
        // Item IDs start at 1. Index 1 selects "x2".
        oversampling.addItemList({"x1", "x2", "x4", "x8"}, 1);
        oversampling.setSelectedItemIndex(1, juce::dontSendNotification);
        adopt(oversampling);
        // The choice has no bypass, so a null bypass pointer is passed.
        quorin::TabButtonManager manager(nullptr, &oversampling, BinaryData::oversampling_svg, false);
        oversampling.setSize(85, 42);
        manager.timerCallback();
        sheet.tile(oversampling, "oversampling");
        // The hovered tile is painted without another timer callback, so it shows the property
        // change alone.
        setProperty(oversampling, quorin::sHoveredIdentifier, true);
        sheet.tile(oversampling, "oversampling hovered");
    }

    //==========================================================================
    sheet.heading("Dots (ButtonType 1), top bar (2), on/off switches (4), sync switches (5)");
    {
        for (const bool on : {false, true})
        {
            juce::TextButton dot;
            adopt(dot);
            setProperty(dot, quorin::sButtonTypeIdentifier, 1);
            dot.setToggleState(on, juce::dontSendNotification);
            dot.setSize(20, 20);
            sheet.tile(dot, on ? "dot on" : "dot off", quorin::colours::slider_bg_top);
        }

        // The disabled state comes from this parent: each button is added to topBar, and the
        // parent's enabled flag covers it. There are 2 × 2 × 2 = 8 tiles.
        juce::Component topBar;
        adopt(topBar);
        for (const auto* text : {"BYPASS", "SOLO"})
            for (const bool on : {false, true})
                for (const bool enabled : {true, false})
                {
                    juce::TextButton button(text);
                    topBar.addAndMakeVisible(button);
                    topBar.setEnabled(enabled);
                    setProperty(button, quorin::sButtonTypeIdentifier, 2);
                    setProperty(button, quorin::sFontIdentifier, 3);
                    button.setToggleState(on, juce::dontSendNotification);
                    // The width comes from the look-and-feel's measure of the button and its text.
                    button.setSize(QuorinGeneralLookAndFeel::getTopButtonWidth(button), 18);
                    sheet.tile(button, juce::String(text) + (on ? " on" : " off") + (enabled ? "" : ", disabled"),
                               juce::Colour(0xFF2B2B2B));
                }

        for (const bool on : {false, true})
        {
            juce::TextButton onOff;
            adopt(onOff);
            onOff.setName("freeze");
            setProperty(onOff, quorin::sButtonTypeIdentifier, 4);
            onOff.setToggleState(on, juce::dontSendNotification);
            onOff.setSize(71, 40);
            sheet.tile(onOff, on ? "on/off: on" : "on/off: off", juce::Colour(0xFF2B2B2B));
        }

        for (const bool on : {false, true})
        {
            quorin::SyncSwitchButton sync;
            adopt(sync);
            sync.setToggleState(on, juce::dontSendNotification);
            sync.setSize(20, 20);
            sheet.tile(sync, on ? "sync on" : "sync off", juce::Colour(0xFF2B2B2B));
        }
    }

    //==========================================================================
    sheet.heading("Tab knobs (QuorinTabSlider)");
    {
        const auto tabBackground = juce::Colour(0xFF2B2B2B);
        struct TabState
        {
            const char* caption;
            double value;
            juce::var alternative, nodeId;
            bool greyout, disabled;
        };
        // A void alternative means the property is never set, which is different from setting it
        // to false.
        const TabState tabStates[] = {
            {"at 0", 0.0, {}, {}, false, false},
            {"at 0.5", 0.5, {}, {}, false, false},
            {"at 1", 1.0, {}, {}, false, false},
            {"alternative colours", 0.6, true, {}, false, false},
            {"greyed at its value", 0.0, {}, {}, true, false},
            {"disabled", 0.4, {}, {}, false, true},
        };
        for (const auto& state : tabStates)
        {
            quorin::QuorinTabSlider knob;
            adopt(knob);
            knob.setName("attack");
            knob.setRange(0.0, 1.0);
            // Maps 0 to 1 onto milliseconds; for example, 0.5 gives "1500.0 ms".
            knob.textFromValueFunction = [](double v) { return juce::String(v * 3000.0, 1) + " ms"; };
            if (!state.alternative.isVoid())
                setProperty(knob, quorin::sAlternativeColorsIdentifier, state.alternative);
            // The greyed state holds value 0.0, which is also its greyout value.
            setProperty(knob, quorin::sSliderGreyoutIdentifier, state.greyout);
            setProperty(knob, quorin::sSliderGreyoutValueIdentifier, 0.0);
            knob.setEnabled(!state.disabled);
            knob.setValue(state.value, juce::dontSendNotification);
            knob.setSize(71, 51);
            // The value was set without a notification, so the text box is updated by hand to show
            // it.
            knob.updateText();
            sheet.tile(knob, state.caption, tabBackground);
        }

        for (int node = 0; node < 6; ++node)
        {
            quorin::QuorinTabSlider knob;
            adopt(knob);
            knob.setName(node % 2 == 0 ? "gain" : "decay");
            knob.setRange(-48.0, 0.0);
            // At the bottom of the range the text reads "off " instead of a level.
            knob.textFromValueFunction = [](double v)
            { return v <= -48.0 ? juce::String("off ") : juce::String(v, 1) + " dB"; };
            setProperty(knob, quorin::sNodeIdIdentifier, node);
            // Nodes 0 to 4 step from -40 dB by 7 dB (-40, -33, -26, -19, -12). Node 5 sits at -48
            // dB and reads "off ".
            knob.setValue(node == 5 ? -48.0 : -40.0 + node * 7.0, juce::dontSendNotification);
            knob.setSize(71, 51);
            knob.updateText();
            sheet.tile(knob, "resonator node " + juce::String(node), tabBackground);
        }
    }

    //==========================================================================
    sheet.heading("Small image buttons: loudspeaker bypass and side-chain link (8 and 7 px, and enlarged)");
    {
        // These buttons are not added to the editor, so they do not take the editor's
        // look-and-feel. Each size is drawn, and then drawn again enlarged three times.
        for (const int size : {8, 24})
            for (const bool on : {false, true})
            {
                auto bypass = quorin::BypassButton::createDrawableButton("bypass");
                bypass->setToggleState(on, juce::dontSendNotification);
                bypass->setSize(size, size);
                sheet.tile(*bypass, juce::String(on ? "bypass on " : "bypass off ") + juce::String(size) + " px",
                           quorin::colours::slider_bg_top);
            }
        for (const int size : {7, 21})
            for (const int state : {0, 1, 2})
            {
                auto link = quorin::SidechainButton::createDrawableButton("link");
                link->setToggleState(state >= 1, juce::dontSendNotification);
                link->setEnabled(state < 2);
                link->setSize(size, size);
                const char* names[] = {"link off ", "link on ", "link on, disabled "};
                sheet.tile(*link, names[state] + juce::String(size) + " px", quorin::colours::slider_bg_top);
            }
    }

    //==========================================================================
    sheet.heading("Menus: the oversampling menu, the filter-type selector and its menu");
    {
        // A 90 by 90 box. A 16-unit header is followed by four items, each drawn as a 2-unit
        // separator row and then a 14-unit text row, so y runs 16, 32, 48, 64 and ends at 80.
        sheet.drawing(90, 16 + 5 * 14 + 4 * 1, "oversampling menu, x4 highlighted",
                      [&](juce::Graphics& g)
                      {
                          lookAndFeel.drawPopupMenuBackground(g, 90, 90);
                          lookAndFeel.drawPopupMenuSectionHeaderWithOptions(g, {0, 0, 90, 16}, "oversampling", {});
                          int y = 16;
                          int index = 0;
                          for (const auto* item : {"x1", "x2", "x4", "x8"})
                          {
                              lookAndFeel.drawPopupMenuItem(g, {0, y, 90, 2}, true, false, false, false, false, {}, {},
                                                            nullptr, nullptr);
                              y += 2;
                              // Every item is active. Index 2 ("x4") is highlighted and index 1
                              // ("x2") is ticked.
                              lookAndFeel.drawPopupMenuItem(g, {0, y, 90, 14}, false, true, index == 2, index == 1,
                                                            false, item, {}, nullptr, nullptr);
                              y += 14;
                              ++index;
                          }
                      });

        // The combo boxes are tied to parameters of this processor's state by ID, and they share
        // one set of held gestures.
        test::TestProcessor processor{test::makePluginParameterLayout()};
        quorin::HeldGestures gestures;
        for (const int type : {0, 3})
        {
            QuorinComboBoxControl2 filterType(gestures, processor.state, "filterType0");
            filterType.setFont(QuorinGeneralLookAndFeel::makeFont(QuorinGeneralLookAndFeel::book, 11.0f, 0.0f));
            filterType.setColour(juce::ComboBox::textColourId, quorin::colours::topbar_text);
            filterType.addItemList(quorin::node_graph::NodeDescriptor::sFilterTypes, 1);
            filterType.setSelectedItemIndex(type, juce::dontSendNotification);
            filterType.setSize(70, 16);
            // The caption takes the selected item's text, so it follows the index set above.
            sheet.tile(filterType, "filter type " + filterType.getText(), juce::Colour(0xFF2B2B2B));
        }

        QuorinComboBoxControl2 filterType(gestures, processor.state, "filterType1");
        filterType.setFont(QuorinGeneralLookAndFeel::makeFont(QuorinGeneralLookAndFeel::book, 11.0f, 0.0f));
        // The menu is drawn with the control's own look-and-feel. Items are 15 units apart,
        // starting at y = 1 and 68 wide, inside the 70 by 80 box.
        auto& inner = filterType.getQuorinLookAndFeel();
        sheet.drawing(70, 5 * 16, "filter-type menu, PEAK highlighted",
                      [&](juce::Graphics& g)
                      {
                          inner.drawPopupMenuBackground(g, 70, 80);
                          int index = 0;
                          for (const auto& item : quorin::node_graph::NodeDescriptor::sFilterTypes)
                          {
                              inner.drawPopupMenuItem(g, {1, 1 + index * 15, 68, 15}, false, true, index == 2, false,
                                                      false, item, {}, nullptr, nullptr);
                              ++index;
                          }
                      });
    }

    //==========================================================================
    sheet.heading("Icons, active and muted, at their cell size (12 px high) and at 3x");
    {
        const char* const names[] = {"wow",       "shake",  "hiss",    "squeal", "harm",         "magnet",
                                     "resonator", "phaser", "doubler", "detune", "oversampling", "sidechain"};
        for (const auto* name : names)
        {
            int size = 0;
            // Each name plus "_svg" is looked up among the embedded resources.
            const auto* text = BinaryData::getNamedResource((juce::String(name) + "_svg").toRawUTF8(), size);
            // The module art colour is recoloured into two copies, one for the active state and
            // one for the muted state.
            auto active = quorin::vector_art::makeRecoloured(text, juce::Colour(0xFF231F20), juce::Colour(0xFFFFA5A5));
            auto muted = quorin::vector_art::makeRecoloured(text, juce::Colour(0xFF231F20), juce::Colour(0xFF5D5D5D));
            const auto bounds = active->getDrawableBounds();
            // w keeps the icon's aspect at 12 units high; for example, 16 by 12 art gives w = 16
            // and a tile max(48, 50) = 50 wide. The third copy is drawn 0.6 × 48 = 28.8 by 21.6
            // units at y = 16.
            const auto w = 12.0f * bounds.getWidth() / bounds.getHeight();
            sheet.drawing(
                std::max(3.0f * w, 50.0f), 36 + 14, name,
                [&](juce::Graphics& g)
                {
                    g.fillAll(quorin::colours::slider_bg_top);
                    active->drawWithin(g, {2.0f, 2.0f, w, 12.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
                    muted->drawWithin(g, {w + 6.0f, 2.0f, w, 12.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
                    active->drawWithin(g, {2.0f, 16.0f, 3.0f * w * 0.6f, 36.0f * 0.6f},
                                       juce::RectanglePlacement::centred, 1.0f);
                });
        }
    }

    const auto file = sheet.save();
    // The look-and-feel is cleared before the locals are destroyed, so the editor no longer refers
    // to it when they go.
    editor.setLookAndFeel(nullptr);

    EXPECT_TRUE(file.existsAsFile());
    EXPECT_GT(file.getSize(), 10000);
}
} // namespace

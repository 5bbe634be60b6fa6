// The plug-in's window embedded in a host's own X window, as the VST3 and LV2 wrappers put it there,
// and driven by X events: a host's toolkit that takes the X focus on every click into the plug-in
// (as GTK and Qt hosts do), and two instances whose windows are open at once. The events go straight
// to the plug-in's X window, as the X server would deliver them, so the display's own pointer and
// keyboard stay untouched. These need a display (xvfb-run) and fail without one.

#include "editor/PluginEditor.h"
#include "gui/node_graph/TopBar.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/MessageLoop.h"
#include "support/TemporaryDataHome.h"

#include <gtest/gtest.h>

// After JUCE: the X headers define names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>
#include <utility>

namespace
{
using Editor = Template01AudioProcessorEditor;

// Whether a host's toolkit takes the X focus for its own window when the user clicks into the
// plug-in's, as GTK and Qt do.
enum class HostFocus
{
    takenOnEveryClick,
    leftAlone,
};

// Where the plug-in's window lies: embedded in a host's, or a window of its own on the desktop as
// the Standalone's and a floating host's are.
enum class PluginWindow
{
    embedded,
    onItsOwn,
};

// A host's window on its own connection to the display, with the plug-in's editor embedded in it
// (or, for `PluginWindow::onItsOwn`, the plug-in's own window, driven from that connection alike).
class ForeignHostWindow
{
public:
    ForeignHostWindow(Template01AudioProcessor& processor, juce::Point<int> onScreen, HostFocus hostFocus,
                      PluginWindow placement = PluginWindow::embedded)
        : display(XOpenDisplay(nullptr))
        , focus(hostFocus)
    {
        if (display == nullptr)
            return;
        std::unique_ptr<juce::AudioProcessorEditor> created(processor.createEditor());
        editor.reset(dynamic_cast<Editor*>(created.release()));
        if (editor == nullptr)
            return;
        if (placement == PluginWindow::onItsOwn)
        {
            editor->setTopLeftPosition(onScreen);
            editor->addToDesktop(0);
            editor->setVisible(true);
            test::deliverMessagesUntil([this, onScreen] { return pluginWindowOnScreen() == onScreen; });
            test::deliverPendingMessages(20);
            return;
        }

        XSetWindowAttributes attributes{};
        attributes.override_redirect = True; // placed where asked, with or without a window manager
        attributes.event_mask = FocusChangeMask;
        window =
            XCreateWindow(display, DefaultRootWindow(display), onScreen.x, onScreen.y,
                          static_cast<unsigned int>(editor->getWidth()), static_cast<unsigned int>(editor->getHeight()),
                          0, CopyFromParent, InputOutput, nullptr, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display, window);
        XSync(display, False);

        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0, reinterpret_cast<void*>(window));
        editor->setVisible(true);
        // Placed once JUCE has read its window's place in the host's.
        test::deliverMessagesUntil([this] { return pluginWindowOnScreen() == juce::Point<int>(onScreenOf(window)); });
        test::deliverPendingMessages(20);
    }

    ~ForeignHostWindow()
    {
        editor.reset();
        test::deliverPendingMessages(10);
        if (window != 0)
            XDestroyWindow(display, window);
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isOpen() const { return editor != nullptr && editor->getPeer() != nullptr; }

    Template01AudioProcessorEditor& getEditor() { return *editor; }

    // Raises the host's window above the other windows of the display.
    void raise()
    {
        XRaiseWindow(display, window);
        XSync(display, False);
    }

    // A left click on `target`: the host may take the X focus, then the press and release reach the
    // plug-in's window.
    void click(juce::Component& target)
    {
        time += 1000; // apart from any click before, as a user's clicks are
        clickAgain(target);
    }

    // Two clicks `gapMs` apart, press to press.
    void doubleClick(juce::Component& target, Time gapMs = 160)
    {
        click(target);
        time += gapMs - 4 * eventSpacingMs; // enter, motion and press of the second click, release of the first
        clickAgain(target);
    }

    // The wheel over `target`, one notch: the pointer enters the plug-in's window there first.
    void wheel(juce::Component& target)
    {
        const auto at = pointIn(target);
        enter(at);
        sendButton(ButtonPress, Button4, 0, at);
        sendButton(ButtonRelease, Button4, Button4Mask, at);
    }

    // Presses and releases the keys of `keys` (X key symbols), one after the other.
    void type(std::initializer_list<KeySym> keys)
    {
        for (const auto key : keys)
            for (const auto type : {KeyPress, KeyRelease})
                send(type, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                     [&](XEvent& event)
                     {
                         event.xkey.display = display;
                         event.xkey.window = pluginWindow();
                         event.xkey.root = DefaultRootWindow(display);
                         event.xkey.time = nextTime();
                         event.xkey.keycode = XKeysymToKeycode(display, key);
                         event.xkey.same_screen = True;
                     });
    }

private:
    void clickAgain(juce::Component& target)
    {
        if (focus == HostFocus::takenOnEveryClick && window != 0)
        {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
        }
        const auto at = pointIn(target);
        enter(at);
        sendButton(ButtonPress, Button1, 0, at);
        sendButton(ButtonRelease, Button1, Button1Mask, at);
        // The plug-in takes the focus back on a click; the next event must find it there.
        if (focus == HostFocus::takenOnEveryClick && window != 0)
            test::deliverMessagesUntil([this] { return focusIsInPlugin(); });
        test::deliverPendingMessages(20);
    }

    ::Window pluginWindow() const { return reinterpret_cast<::Window>(editor->getPeer()->getNativeHandle()); }

    bool focusIsInPlugin() const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused == pluginWindow();
    }

    juce::Point<int> onScreenOf(::Window w) const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return {x, y};
    }

    juce::Point<int> pluginWindowOnScreen() const
    {
        auto* peer = editor->getPeer();
        return peer == nullptr ? juce::Point<int>(-1, -1) : peer->localToGlobal(juce::Point<int>());
    }

    // The middle of `target` in the plug-in window's pixels.
    juce::Point<int> pointIn(juce::Component& target) const
    {
        const auto centre = target.getLocalBounds().getCentre();
        return editor->getLocalPoint(&target, centre);
    }

    void enter(juce::Point<int> at)
    {
        send(EnterNotify, EnterWindowMask,
             [&](XEvent& event)
             {
                 fillPointerFields(event.xcrossing, at);
                 event.xcrossing.mode = NotifyNormal;
                 event.xcrossing.detail = NotifyAncestor;
             });
        send(MotionNotify, PointerMotionMask, [&](XEvent& event) { fillPointerFields(event.xmotion, at); });
    }

    void sendButton(int type, unsigned int button, unsigned int state, juce::Point<int> at)
    {
        send(type, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
             [&](XEvent& event)
             {
                 fillPointerFields(event.xbutton, at);
                 event.xbutton.state = state;
                 event.xbutton.button = button;
             });
    }

    // Sends the plug-in's window an event of `type`, whose other fields `fill` sets.
    template<typename Fill>
    void send(int type, long mask, Fill fill)
    {
        XEvent event{};
        event.type = type;
        fill(event);
        XSendEvent(display, pluginWindow(), False, mask, &event);
        XSync(display, False);
    }

    template<typename PointerEvent>
    void fillPointerFields(PointerEvent& event, juce::Point<int> at)
    {
        const auto onScreen = onScreenOf(pluginWindow()) + at;
        event.display = display;
        event.window = pluginWindow();
        event.root = DefaultRootWindow(display);
        event.time = nextTime();
        event.x = at.x;
        event.y = at.y;
        event.x_root = onScreen.x;
        event.y_root = onScreen.y;
        event.same_screen = True;
    }

    static constexpr Time eventSpacingMs = 40;

    Time nextTime()
    {
        time += eventSpacingMs;
        return time;
    }

    Display* display = nullptr;
    const HostFocus focus;
    ::Window window = 0;
    std::unique_ptr<Editor> editor;
    Time time = juce::Time::getMillisecondCounter();
};

class EmbeddedEditorInput : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage; }

    static float valueOf(Template01AudioProcessor& processor, const juce::String& id)
    {
        auto* parameter = processor.apvts.getParameter(id);
        return parameter->convertFrom0to1(parameter->getValue());
    }

    // The main tab's knob of parameter `id`.
    static juce::Slider& knob(Editor& editor, const juce::String& id)
    {
        auto& gui = editor.getEditorComponent().getMainTab().mGui;
        for (size_t i = 0; i < gui.descriptor->sliders.size(); ++i)
            if (gui.descriptor->sliders[i].id == id)
                return *gui.sliders[static_cast<int>(i)];
        throw std::runtime_error("no knob for " + id.toStdString());
    }

    static juce::Label& valueBoxOf(juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return *label;
        throw std::runtime_error("the knob has no value box");
    }

    test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
};

// The display has one keyboard focus, which any other test's window may take: these run alone (see
// tests/CMakeLists.txt).
class EmbeddedEditorInputWithRealFocus : public EmbeddedEditorInput
{
};

// The host takes the X focus on every click, the clicks that open a box included.
TEST_F(EmbeddedEditorInputWithRealFocus, TypedValuesReachTheBoxesWhenTheHostTakesTheFocusOnEveryClick)
{
    ForeignHostWindow host(processor, {40, 40}, HostFocus::takenOnEveryClick);
    ASSERT_TRUE(host.isOpen());
    auto& editor = host.getEditor();

    // A top-bar value box of the selected equaliser node.
    auto& nodeGraph = editor.getEditorComponent().getNodeGraph();
    nodeGraph.getParameters().selection.set(1, true);
    auto& gain = nodeGraph.getTopBar().getNodeEditor(1).gain;
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return gain.isShowing(); }));
    host.doubleClick(gain);
    ASSERT_TRUE(gain.getTextEditor().isVisible());
    host.type({XK_3, XK_Return});
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return valueOf(processor, "filterGain1") == 3.0f; }))
        << valueOf(processor, "filterGain1");
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return !gain.getTextEditor().isVisible(); }));

    // A click elsewhere commits what was typed, as Return does.
    host.doubleClick(gain);
    ASSERT_TRUE(gain.getTextEditor().isVisible());
    host.type({XK_minus, XK_5});
    host.click(nodeGraph.getTopBar().getGainCaption());
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return valueOf(processor, "filterGain1") == -5.0f; }))
        << valueOf(processor, "filterGain1");
    EXPECT_FALSE(gain.getTextEditor().isVisible());

    // A knob's value box, which opens on a single click.
    auto& mix = knob(editor, "mix");
    auto& mixBox = valueBoxOf(mix);
    host.click(mixBox);
    ASSERT_TRUE(mixBox.isBeingEdited());
    host.type({XK_2, XK_5, XK_Return});
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return std::abs(valueOf(processor, "mix") - 0.25f) < 1.0e-4f; }))
        << valueOf(processor, "mix");

    // Escape closes it and changes nothing.
    host.click(mixBox);
    ASSERT_TRUE(mixBox.isBeingEdited());
    host.type({XK_7, XK_Escape});
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return !mixBox.isBeingEdited(); }));
    EXPECT_NEAR(valueOf(processor, "mix"), 0.25f, 1.0e-4f);
}

// A knob's value box opens on the first click of a double-click with its text selected; the second
// click lands in the open editor. What is typed then replaces the whole old value, at the gaps a
// user's double-click has, whether the window is embedded or on its own. Return and a click
// elsewhere commit it, Escape cancels it.
TEST_F(EmbeddedEditorInputWithRealFocus, TypingAfterADoubleClickOnAKnobsValueBoxReplacesTheWholeValue)
{
    struct Case
    {
        const char* name;
        PluginWindow placement;
        HostFocus hostFocus;
        Time gapMs;
    };
    const Case cases[] = {
        {"embedded, the host taking the focus", PluginWindow::embedded, HostFocus::takenOnEveryClick, 160},
        {"embedded, a slow double-click", PluginWindow::embedded, HostFocus::leftAlone, 350},
        {"a window of its own", PluginWindow::onItsOwn, HostFocus::leftAlone, 160},
        {"a window of its own, a slow double-click", PluginWindow::onItsOwn, HostFocus::leftAlone, 350},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        processor.apvts.getParameter("mix")->setValueNotifyingHost(0.5f);
        processor.apvts.getParameter("input")->setValueNotifyingHost(
            processor.apvts.getParameter("input")->convertTo0to1(0.0f));
        ForeignHostWindow host(processor, {40, 40}, each.hostFocus, each.placement);
        ASSERT_TRUE(host.isOpen());
        auto& editor = host.getEditor();

        auto& mix = knob(editor, "mix");
        auto& mixBox = valueBoxOf(mix);
        host.doubleClick(mixBox, each.gapMs);
        ASSERT_TRUE(mixBox.isBeingEdited());
        host.type({XK_2, XK_5, XK_Return});
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return std::abs(valueOf(processor, "mix") - 0.25f) < 1.0e-4f; }))
            << valueOf(processor, "mix");

        // Committed by a click elsewhere.
        auto& input = knob(editor, "input");
        auto& inputBox = valueBoxOf(input);
        host.doubleClick(inputBox, each.gapMs);
        ASSERT_TRUE(inputBox.isBeingEdited());
        host.type({XK_3});
        host.click(mix);
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return std::abs(valueOf(processor, "input") - 3.0f) < 1.0e-4f; }))
            << valueOf(processor, "input");

        // Cancelled by Escape.
        host.doubleClick(mixBox, each.gapMs);
        ASSERT_TRUE(mixBox.isBeingEdited());
        host.type({XK_7, XK_Escape});
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return !mixBox.isBeingEdited(); }));
        EXPECT_NEAR(valueOf(processor, "mix"), 0.25f, 1.0e-4f);
    }
}

// Escape cancels what is typed in every kind of value box: a node's top-bar box, a group's top-bar
// label, a mid-bar knob's box and a tab knob's box close, and their values stay exactly as they were,
// also where they are finer than the box shows them. What is typed next goes into no box.
TEST_F(EmbeddedEditorInputWithRealFocus, EscapeClosesEveryValueBoxAndLeavesItsValueAsItWas)
{
    const auto normalisedOf = [this](const char* id) { return processor.apvts.getParameter(id)->getValue(); };
    const auto set = [this](const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    };

    for (const auto hostFocus : {HostFocus::takenOnEveryClick, HostFocus::leftAlone})
    {
        SCOPED_TRACE(hostFocus == HostFocus::takenOnEveryClick ? "the host taking the focus" : "focus left alone");
        set("filterFreq1", 350.0f);
        set("filterFreq2", 1000.0f);
        set("filterGain1", 0.0f);
        set("wow", 0.3756f);
        set("mix", 0.123456f);
        ForeignHostWindow host(processor, {40, 40}, hostFocus);
        ASSERT_TRUE(host.isOpen());
        auto& editorComponent = host.getEditor().getEditorComponent();
        auto& nodeGraph = editorComponent.getNodeGraph();
        auto& topBar = nodeGraph.getTopBar();
        auto& selection = nodeGraph.getParameters().selection;

        // A node's box: Escape closes it, and "7" and Return typed next change nothing. The gain
        // typed after them is taken once the keys before it have been handled.
        selection.set(1, true);
        auto& frequency = topBar.getNodeEditor(1).frequency;
        auto& gain = topBar.getNodeEditor(1).gain;
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return frequency.isShowing(); }));
        host.doubleClick(frequency);
        ASSERT_TRUE(frequency.getTextEditor().isVisible());
        host.type({XK_7, XK_Escape});
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return !frequency.getTextEditor().isVisible(); }));
        host.type({XK_7, XK_Return});
        host.doubleClick(gain);
        ASSERT_TRUE(gain.getTextEditor().isVisible());
        host.type({XK_3, XK_Return});
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return valueOf(processor, "filterGain1") == 3.0f; }))
            << valueOf(processor, "filterGain1");
        EXPECT_EQ(valueOf(processor, "filterFreq1"), 350.0f);
        EXPECT_FALSE(frequency.getTextEditor().isVisible());

        // A group's label.
        const auto groupBefore = std::make_pair(normalisedOf("filterFreq1"), normalisedOf("filterFreq2"));
        selection.set(2, true);
        auto& groupFrequency = topBar.getFrequencyValue();
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return groupFrequency.isShowing(); }));
        host.doubleClick(groupFrequency);
        ASSERT_TRUE(groupFrequency.isBeingEdited());
        host.type({XK_1, XK_Escape});
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return !groupFrequency.isBeingEdited(); }));
        EXPECT_EQ(std::make_pair(normalisedOf("filterFreq1"), normalisedOf("filterFreq2")), groupBefore);
        selection.reset();

        // A mid-bar knob's box, and a tab knob's.
        // The mid-bar knob's box is made when it opens and goes when it closes.
        auto& wow = *editorComponent.getMidBar().sliders[0];
        const auto wowBoxIsOpen = [&wow]
        {
            for (auto* child : wow.getChildren())
                if (auto* box = dynamic_cast<juce::Label*>(child); box != nullptr && box->isBeingEdited())
                    return true;
            return false;
        };
        const auto wowBefore = normalisedOf("wow");
        host.doubleClick(wow);
        ASSERT_TRUE(test::deliverMessagesUntil(wowBoxIsOpen));
        host.type({XK_8, XK_Escape});
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return !wowBoxIsOpen(); }));
        EXPECT_EQ(normalisedOf("wow"), wowBefore);

        auto& mixBox = valueBoxOf(knob(host.getEditor(), "mix"));
        const auto mixBefore = normalisedOf("mix");
        host.click(mixBox);
        ASSERT_TRUE(mixBox.isBeingEdited());
        host.type({XK_7, XK_Escape});
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return !mixBox.isBeingEdited(); }));
        EXPECT_EQ(normalisedOf("mix"), mixBefore);
    }
}

// The PULL boxes show percent, a node's and a group's alike, and read what is typed as percent.
TEST_F(EmbeddedEditorInputWithRealFocus, ThePullBoxesReadTypedNumbersInPercentAsTheyShowThem)
{
    ForeignHostWindow host(processor, {40, 40}, HostFocus::takenOnEveryClick);
    ASSERT_TRUE(host.isOpen());
    auto& nodeGraph = host.getEditor().getEditorComponent().getNodeGraph();
    auto& selection = nodeGraph.getParameters().selection;

    // One node: "PULL 100 %" typed down to 50.
    selection.set(1, true);
    auto& pull = nodeGraph.getTopBar().getNodeEditor(1).pull;
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return pull.isShowing(); }));
    ASSERT_EQ(pull.getTextFromValue(pull.getValue()), "100 %");
    host.doubleClick(pull);
    ASSERT_TRUE(pull.getTextEditor().isVisible());
    EXPECT_EQ(pull.getTextEditor().getText(), "100.0");
    host.type({XK_5, XK_0, XK_Return});
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return valueOf(processor, "pull1") == 0.5f; }))
        << valueOf(processor, "pull1");

    // A group, its nodes at 50 % and 100 %: a shift of -20 % moves both by a fifth of the range.
    selection.set(2, true);
    auto& groupPull = nodeGraph.getTopBar().getPullValue();
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return groupPull.isShowing(); }));
    host.doubleClick(groupPull);
    ASSERT_TRUE(groupPull.isBeingEdited());
    host.type({XK_minus, XK_2, XK_0, XK_Return});
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return std::abs(valueOf(processor, "pull2") - 0.8f) < 1.0e-4f; }))
        << valueOf(processor, "pull2");
    EXPECT_NEAR(valueOf(processor, "pull1"), 0.3f, 1.0e-4f);
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return groupPull.getText() == "-20.0  %"; })) << groupPull.getText();
}

namespace
{
// The X key symbols that type `text` (digits, "." and "-").
std::vector<KeySym> keysOf(const juce::String& text)
{
    std::vector<KeySym> keys;
    for (const auto character : text)
        keys.push_back(character == '.' ? XK_period : character == '-' ? XK_minus : KeySym(character));
    return keys;
}

// Whether all of the editor's text lies within the editor, none of it scrolled or wrapped away.
bool showsAllOfItsText(const juce::TextEditor& editor)
{
    const auto text = editor.getTextBounds({0, editor.getTotalNumChars()}).getBounds();
    return !text.isEmpty() && editor.getLocalBounds().contains(text);
}
} // namespace

// Numbers typed into the top bar's boxes, a node's and a group's, are in sight as a whole while they
// are typed, in the narrow QUAL box too, at 1x and 2x.
TEST_F(EmbeddedEditorInputWithRealFocus, TheWholeNumberBeingTypedIsInSightInEveryTopBarBox)
{
    const juce::String typedIntoNodeBoxes[] = {"1.25", "0.707", "12.345", "888888"};
    const juce::String typedIntoGroupLabels[] = {"-0.707", "-88.88"};
    for (const auto scale : {1.0, 2.0})
    {
        SCOPED_TRACE("at " + juce::String(scale) + "x");
        processor.apvts.state.setProperty(Editor::scaleFactorId, scale, nullptr);
        ForeignHostWindow host(processor, {40, 40}, HostFocus::leftAlone);
        ASSERT_TRUE(host.isOpen());
        auto& topBar = host.getEditor().getEditorComponent().getNodeGraph().getTopBar();
        auto& selection = host.getEditor().getEditorComponent().getNodeGraph().getParameters().selection;

        selection.set(1, true);
        auto& row = topBar.getNodeEditor(1);
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return row.quality.isShowing(); }));
        for (auto* box : {&row.quality, &row.pull, &row.frequency, &row.gain})
            for (const auto& typed : typedIntoNodeBoxes)
            {
                SCOPED_TRACE(typed);
                host.doubleClick(*box);
                auto& editor = box->getTextEditor();
                ASSERT_TRUE(test::deliverMessagesUntil([&] { return editor.isVisible(); }));
                for (const auto key : keysOf(typed))
                    host.type({key});
                // The editor fits its text once it has told of the change, with the next messages.
                EXPECT_TRUE(
                    test::deliverMessagesUntil([&] { return editor.getText() == typed && showsAllOfItsText(editor); }))
                    << editor.getText() << ": "
                    << editor.getTextBounds({0, editor.getTotalNumChars()}).getBounds().toString() << " in "
                    << editor.getLocalBounds().toString();
                host.type({XK_Return});
                ASSERT_TRUE(test::deliverMessagesUntil([&] { return !editor.isVisible(); }));
            }

        selection.set(2, true);
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return topBar.getQualityValue().isShowing(); }));
        for (auto* label :
             {&topBar.getQualityValue(), &topBar.getPullValue(), &topBar.getFrequencyValue(), &topBar.getGainValue()})
            for (const auto& typed : typedIntoGroupLabels)
            {
                SCOPED_TRACE(typed);
                host.doubleClick(*label);
                ASSERT_TRUE(test::deliverMessagesUntil([&] { return label->isBeingEdited(); }));
                auto& editor = *label->getCurrentTextEditor();
                for (const auto key : keysOf(typed))
                    host.type({key});
                EXPECT_TRUE(
                    test::deliverMessagesUntil([&] { return editor.getText() == typed && showsAllOfItsText(editor); }))
                    << editor.getText() << ": "
                    << editor.getTextBounds({0, editor.getTotalNumChars()}).getBounds().toString() << " in "
                    << editor.getLocalBounds().toString();
                host.type({XK_Escape});
                ASSERT_TRUE(test::deliverMessagesUntil([&] { return !label->isBeingEdited(); }));
            }
        selection.reset();
    }
}

// Two instances' windows open at once, each embedded in a host window of its own: the wheel turns
// the knob under the pointer, whichever window was clicked last and however the host windows lie.
TEST_F(EmbeddedEditorInput, TheWheelTurnsTheKnobUnderThePointerWithTwoInstancesOpen)
{
    struct Case
    {
        const char* name;
        juce::Point<int> second;
    };
    const Case cases[] = {
        {"side by side", {620, 20}},
        {"the second over the first", {160, 90}},
    };
    for (const auto& placement : cases)
    {
        SCOPED_TRACE(placement.name);
        Template01AudioProcessor secondProcessor;
        ForeignHostWindow first(processor, {20, 20}, HostFocus::leftAlone);
        ForeignHostWindow second(secondProcessor, placement.second, HostFocus::leftAlone);
        ASSERT_TRUE(first.isOpen());
        ASSERT_TRUE(second.isOpen());
        second.raise();

        const auto firstMix = valueOf(processor, "mix");
        const auto secondMix = valueOf(secondProcessor, "mix");
        first.click(first.getEditor().getEditorComponent());
        second.wheel(knob(second.getEditor(), "mix"));

        EXPECT_TRUE(test::deliverMessagesUntil([&] { return valueOf(secondProcessor, "mix") != secondMix; }));
        EXPECT_EQ(valueOf(processor, "mix"), firstMix);
    }
}
} // namespace

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/ChildTaskProcess.h"
#include "support/Display.h"
#include "support/MessageLoop.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryDataHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// A folder of the test's own with a font file in it, which JUCE takes for the only folder of the
// system's fonts (JUCE_FONT_PATH) in the processes this test starts.
class DecoyFontFolder
{
public:
    DecoyFontFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("vornalt-decoy-fonts-" + juce::Uuid().toString()))
        , made(folder.createDirectory().wasOk() && folder.getChildFile("Decoy-Regular.ttf").replaceWithText("ttf"))
        , path("JUCE_FONT_PATH", folder.getFullPathName().toStdString())
    {
    }

    ~DecoyFontFolder() { folder.deleteRecursively(); }

    const juce::File folder;
    const bool made;

private:
    const test::ScopedEnvironmentVariable path;

    JUCE_DECLARE_NON_COPYABLE(DecoyFontFolder)
};

// Whether any process opened a folder, or a file in it, while the watch was on: the kernel queues
// each opening as it happens, so the answer needs no waiting.
class OpeningWatch
{
public:
    explicit OpeningWatch(const juce::File& folder)
        : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (descriptor >= 0 && inotify_add_watch(descriptor, folder.getFullPathName().toRawUTF8(), IN_OPEN) < 0)
        {
            close(descriptor);
            descriptor = -1;
        }
    }

    ~OpeningWatch()
    {
        if (descriptor >= 0)
            close(descriptor);
    }

    bool isWatching() const noexcept { return descriptor >= 0; }

    bool sawAnOpening() const
    {
        alignas(inotify_event) char events[4096];
        return descriptor >= 0 && read(descriptor, events, sizeof(events)) > 0;
    }

private:
    int descriptor;

    JUCE_DECLARE_NON_COPYABLE(OpeningWatch)
};

template<typename Visit>
void forEachDescendant(juce::Component& parent, Visit visit)
{
    for (auto* child : parent.getChildren())
    {
        visit(*child);
        forEachDescendant(*child, visit);
    }
}

void paint(juce::Component& component, float scale)
{
    juce::Image image(juce::Image::RGB, juce::roundToInt(static_cast<float>(component.getWidth()) * scale),
                      juce::roundToInt(static_cast<float>(component.getHeight()) * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    component.paintEntireComponent(g, true);
}

// Paints every window of the process, the hidden ones too: a menu window that has been closed stays
// until JUCE deletes it, and a repaint that reaches it before then paints it again.
void paintEveryWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        paint(*desktop.getComponent(i), 1.0f);
}

// The editor as a user meets it: its window opened on the screen and painted at two display scales,
// every text box open for typing, every choice's menu shown, painted and closed in each way JUCE
// closes one (by its box, by closing every menu of the process as a host's teardown does, and by
// the editor going away while a menu is open).
std::string openTheEditorAndEverythingItShowsOnDemand(const std::vector<std::string>&)
{
    const test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setVisible(true);
    for (const auto scale : {1.0f, 2.0f})
        paint(*editor, scale);

    forEachDescendant(*editor,
                      [](juce::Component& c)
                      {
                          if (auto* slider = dynamic_cast<juce::Slider*>(&c))
                              slider->showTextBox();
                          else if (auto* label = dynamic_cast<juce::Label*>(&c);
                                   label != nullptr && label->isEditable())
                              label->showEditor();
                      });
    paint(*editor, 1.0f);

    const std::function<void(juce::ComboBox&)> waysToClose[] = {
        [](juce::ComboBox& box) { box.hidePopup(); },
        [](juce::ComboBox&) { juce::PopupMenu::dismissAllActiveMenus(); },
    };
    juce::ComboBox* lastBox = nullptr;
    forEachDescendant(*editor,
                      [&](juce::Component& c)
                      {
                          if (auto* box = dynamic_cast<juce::ComboBox*>(&c))
                          {
                              for (const auto& close : waysToClose)
                              {
                                  box->showPopup();
                                  paintEveryWindow();
                                  close(*box);
                                  paintEveryWindow();
                                  test::deliverPendingMessages();
                              }
                              lastBox = box;
                          }
                      });
    if (lastBox == nullptr)
        return "the editor has no choice with a menu";

    lastBox->showPopup();
    editor.reset();
    paintEveryWindow();
    test::deliverPendingMessages();
    paintEveryWindow();
    return "shown";
}

const test::ChildTask showTheEditor{"show-the-editor", test::ChildTaskUser::asStarted,
                                    openTheEditorAndEverythingItShowsOnDemand};

const test::ChildTask listTheSystemsFonts{
    "list-the-systems-fonts", test::ChildTaskUser::asStarted, [](const std::vector<std::string>&) {
        return juce::Font::findAllTypefaceNames().joinIntoString(", ").toStdString();
    }};

// The editor draws with its own embedded faces only: opening it, typing into it or showing its
// menus never reads the system's fonts (on Linux JUCE would read every font file of the system to
// list them, and the first window of a process would wait for it). Each case runs in a fresh
// process, whose JUCE has read no font yet; the second shows that the watch sees such a reading.
TEST(EditorFontsTest, TheEditorReadsNoFontOfTheSystem)
{
    if (!test::hasDisplay())
        GTEST_SKIP() << test::noDisplayMessage;

    const DecoyFontFolder fonts;
    ASSERT_TRUE(fonts.made);

    const struct
    {
        const char* what;
        const test::ChildTask& task;
        const char* report; // nullptr: any
        bool readsTheFontFolder;
    } cases[] = {
        {"the editor", showTheEditor, "shown", false},
        {"a list of the system's fonts", listTheSystemsFonts, nullptr, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const OpeningWatch watch(fonts.folder);
        ASSERT_TRUE(watch.isWatching());

        const auto outcome = test::runChildTask(c.task, {});
        EXPECT_EQ(outcome.failure, "");
        if (c.report != nullptr)
        {
            EXPECT_EQ(outcome.report, c.report);
        }
        EXPECT_EQ(watch.sawAnOpening(), c.readsTheFontFolder);
    }
}
} // namespace

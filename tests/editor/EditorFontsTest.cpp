#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/ChildTaskProcess.h"
#include "support/Display.h"
#include "support/MessageLoop.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryDataHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// The editor as a user meets it: its window opened on the screen and painted at two display scales,
// every text box open for typing, every choice's menu shown and painted.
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

    forEachDescendant(*editor,
                      [](juce::Component& c)
                      {
                          if (auto* box = dynamic_cast<juce::ComboBox*>(&c))
                          {
                              box->showPopup();
                              auto& desktop = juce::Desktop::getInstance();
                              for (int i = 0; i < desktop.getNumComponents(); ++i)
                                  if (auto* window = desktop.getComponent(i); window->isVisible())
                                      paint(*window, 1.0f);
                              juce::PopupMenu::dismissAllActiveMenus();
                              test::deliverPendingMessages();
                          }
                      });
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
        bool readsTheFontFolder;
    } cases[] = {
        {"the editor", showTheEditor, false},
        {"a list of the system's fonts", listTheSystemsFonts, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const OpeningWatch watch(fonts.folder);
        ASSERT_TRUE(watch.isWatching());

        EXPECT_EQ(test::runChildTask(c.task, {}).failure, "");
        EXPECT_EQ(watch.sawAnOpening(), c.readsTheFontFolder);
    }
}
} // namespace

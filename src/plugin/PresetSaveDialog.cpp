#include "plugin/PresetSaveDialog.h"

#include "gui/MessageBoxLookAndFeel.h"
#include "gui/TransientWindow.h"

namespace
{
// The name as the user typed it in the browser's name box: the browser itself only gives the file
// it makes of it, with any "." and ".." already folded away.
juce::TextEditor* nameBoxOf(const juce::FileBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* nameBox = dynamic_cast<juce::TextEditor*>(child))
            return nameBox;
    return nullptr;
}

juce::String typedNameIn(const juce::FileBrowserComponent& browser)
{
    const auto* nameBox = nameBoxOf(browser);
    return nameBox != nullptr ? nameBox->getText() : juce::String();
}
} // namespace

class PresetSaveDialog::Window : private juce::KeyListener
{
public:
    Window(PresetSaveDialog& ownerToUse, ResultHandler handler)
        : owner(ownerToUse)
        , onChosen(std::move(handler))
        , filter(owner.filePattern, {}, {})
        , browser(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, owner.initialFile,
                  &filter, nullptr)
        // JUCE's own overwrite question would be about the name as typed, not about the file that
        // is written: the owner asks its own.
        , box(owner.title, {}, browser, false, browser.findColour(juce::AlertWindow::backgroundColourId), nullptr)
    {
        // Escape cancels, wherever the focus is. The dialog's Cancel button only hears it while no
        // text box has the focus (a text box keeps the key states to itself), and the name box,
        // where the focus mostly is, takes the key for itself.
        box.addKeyListener(this);
        if (auto* nameBox = nameBoxOf(browser))
            nameBox->onEscapeKey = [this] { cancel(); };
    }

    ~Window() override { box.removeKeyListener(this); }

    // Makes the browser the modal window again, or for the first time.
    void showBrowser()
    {
        box.enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [weakWindow = std::weak_ptr<Window>(self)](int result)
                                {
                                    if (auto openWindow = weakWindow.lock())
                                        openWindow->owner.finished(result);
                                }),
                            false);
        // Back from a message, the user goes on typing the name where they left it.
        if (auto* nameBox = nameBoxOf(browser); nameBox != nullptr && box.isShowing())
            nameBox->grabKeyboardFocus();
    }

    // Closes the dialog as its Cancel button does; the answer comes with the next messages.
    void cancel() { box.exitModalState(0); }

    PresetSaveDialog& owner;
    ResultHandler onChosen;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
    // The look of the message below, which it must not outlive.
    quorin::MessageBoxLookAndFeel messageLookAndFeel;
    // A refusal or a question shown over the browser; closes with the window.
    std::unique_ptr<juce::AlertWindow> message;
    std::weak_ptr<Window> self;

private:
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress::escapeKey)
            return false;
        cancel();
        return true;
    }
};

PresetSaveDialog::PresetSaveDialog(const juce::String& titleToUse, const juce::File& initialFileToUse,
                                   const juce::String& filePatternToUse, TargetResolver resolver)
    : title(titleToUse)
    , initialFile(initialFileToUse)
    , filePattern(filePatternToUse)
    , resolveTarget(std::move(resolver))
{
}

PresetSaveDialog::~PresetSaveDialog()
{
    if (window != nullptr)
        window->box.exitModalState(0);
}

void PresetSaveDialog::launchAsync(ResultHandler onChosen, juce::Component* ownerWindow)
{
    jassert(window == nullptr); // one dialog at a time
    if (window != nullptr)
        window->box.exitModalState(0);

    window = std::make_shared<Window>(*this, std::move(onChosen));
    window->self = window;
    window->box.centreWithDefaultSize(nullptr);
    if (ownerWindow != nullptr)
    {
        // Over the plug-in's window, where the user looks: JUCE centres a dialog on the screen, beside
        // or behind a plug-in window at its side.
        quorin::placeOverOwner(window->box, *ownerWindow);
        // On the desktop, still hidden: it belongs to the plug-in's window from the moment it shows,
        // so that a click on that window or on the host's does not bury it with its name box, into
        // which keys would still go.
        quorin::keepAboveOwner(window->box, *ownerWindow);
    }
    window->showBrowser();
}

void PresetSaveDialog::finished(int result)
{
    if (result == 0)
    {
        close({});
        return;
    }

    const auto target =
        resolveTarget(window->browser.getRoot(), window->browser.getSelectedFile(0), typedNameIn(window->browser));
    if (target.refusal.isNotEmpty())
    {
        ask(juce::MessageBoxIconType::WarningIcon, "Preset not saved", target.refusal, {"OK"},
            [this](bool) { window->showBrowser(); });
    }
    else if (target.file.exists() && !target.file.isDirectory())
    {
        // A folder is never offered for replacing: the resolver refuses it, and one that appears
        // meanwhile makes the save fail and say so. Through a link, the file replaced is another
        // one: the question names it.
        const auto written = target.writtenFile != juce::File() && target.writtenFile != target.file
                                 ? "\n\nIt is a link: saving replaces \"" + target.writtenFile.getFullPathName() + "\"."
                                 : juce::String();
        ask(juce::MessageBoxIconType::QuestionIcon, "Replace preset?",
            "\"" + target.file.getFileName() + "\" already exists in " +
                target.file.getParentDirectory().getFullPathName() + "." + written + "\n\nDo you want to replace it?",
            {"Replace", "Cancel"},
            [this, file = target.file](bool replace)
            {
                if (replace)
                    close(file);
                else
                    window->showBrowser();
            });
    }
    else
    {
        close(target.file);
    }
}

void PresetSaveDialog::ask(juce::MessageBoxIconType icon, const juce::String& messageTitle,
                           const juce::String& messageText, const juce::StringArray& buttons,
                           std::function<void(bool confirmed)> onAnswer)
{
    auto& box = window->box;
    auto& look = window->messageLookAndFeel;
    window->message.reset(
        look.createAlertWindow(messageTitle, messageText, buttons[0], buttons[1], {}, icon, buttons.size(), &box));
    auto& message = *window->message;
    message.setLookAndFeel(&look);
    message.setAlwaysOnTop(box.isAlwaysOnTop());
    // On the desktop, still hidden, so that it belongs to the dialog from the moment it shows.
    message.addToDesktop(look.getAlertBoxWindowFlags());
    quorin::keepAboveOwner(message, box);
    message.enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [weakWindow = window->self, onAnswer = std::move(onAnswer)](int result)
                                {
                                    auto openWindow = weakWindow.lock();
                                    if (openWindow == nullptr)
                                        return;
                                    // Answered, the message goes (it only left the modal state)
                                    // before the dialog is shown again or closed. The first button
                                    // answers 1, the other or Escape 0.
                                    openWindow->message.reset();
                                    onAnswer(result != 0);
                                }),
                            false);
}

void PresetSaveDialog::close(const juce::File& target)
{
    const auto onChosen = std::move(window->onChosen);
    window.reset();

    if (target != juce::File())
        onChosen(target);
}

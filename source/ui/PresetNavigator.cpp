#include "ui/PresetNavigator.h"

#include "engine/OndrelProcessor.h"
#include "engine/PresetFile.h"
#include "session/EditSnapshot.h"
#include "ui/Palette.h"

namespace
{
void showWarning (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ondrel", message);
}
} // namespace

PresetNavigator::PresetNavigator (OndrelProcessor& p, EditHistory& h, juce::Label& label)
    : library (PresetFile::defaultFolder()), processor (p), history (h), nameLabel (label)
{
    // The name's own room keeps its place; the arrows sit in its right end, which the text leaves free.
    nameLabel.setBorderSize ({ 1, 5, 1, 40 });
    nameLabel.setTooltip ("The preset: click for the list of presets, by style and searchable");
    nameClicks.onClick = [this] { setListVisible (! browser.isVisible()); };
    nameLabel.addMouseListener (&nameClicks, false);

    previousButton.setTooltip ("Previous preset of the library");
    previousButton.onClick = [this] { step (-1); };
    nextButton.setTooltip ("Next preset of the library");
    nextButton.onClick = [this] { step (1); };

    browser.onLoad = [this] (const PresetLibrary::Entry& entry) { load (entry); };
    browser.onClose = [this] { setListVisible (false); };

    // Every load becomes one undo step when its state is in place: at once, or at the bar line while playing.
    processor.pendingLoad.onComplete = [this] (const juce::String& name, const std::function<void()>& complete)
    {
        auto before = waitingBefore.isValid() ? std::exchange (waitingBefore, {}) : EditSnapshot::wholeState (processor);
        history.performFrom (std::move (before), [this] { return EditSnapshot::wholeState (processor); }, "Load " + name,
                             complete);
        loadedContent = PresetContent::of (processor);
        if (onLoaded)
            onLoaded();
        showName();
    };

    compareWithCurrentPreset();
    showName();
}

PresetNavigator::~PresetNavigator()
{
    processor.pendingLoad.onComplete = nullptr;
    nameLabel.removeMouseListener (&nameClicks);
}

void PresetNavigator::layOut()
{
    auto arrows = nameLabel.getBounds().removeFromRight (38).reduced (0, 3);
    previousButton.setBounds (arrows.removeFromLeft (19).reduced (1, 0));
    nextButton.setBounds (arrows.reduced (1, 0));
    browser.setBounds (nameLabel.getRight() - PresetBrowser::width, 44, PresetBrowser::width, PresetBrowser::height);
}

void PresetNavigator::timerTick()
{
    // A load that waited for the bar line and was dropped (INIT, another load, a host's state...) leaves nothing to
    // undo; the name shows what plays, and whether it has been changed since it was loaded.
    if (! processor.pendingLoad.isWaiting())
        waitingBefore = {};

    if (--checkCountdown <= 0)
    {
        checkCountdown = 4;
        showName();
        if (browser.isVisible())
            browser.setCurrent (currentIndex());
    }
}

void PresetNavigator::nameChanged (const juce::String& name, const juce::String& style)
{
    processor.editorSettings.presetName = name;
    processor.editorSettings.presetStyle = style;
    loadedContent = PresetContent::of (processor);
    showName();
}

void PresetNavigator::stateReplaced()
{
    compareWithCurrentPreset();
    showName();
}

bool PresetNavigator::load (const juce::ValueTree& document, const juce::String& name, const juce::String& style)
{
    // The state before the first of several loads that wait for the same bar line is the one undo goes back to.
    if (! processor.pendingLoad.isWaiting())
        waitingBefore = EditSnapshot::wholeState (processor);

    const auto accepted = processor.pendingLoad.request (document, name, style);
    if (! processor.pendingLoad.isWaiting())
        waitingBefore = {};

    showName();
    return accepted;
}

void PresetNavigator::load (const PresetLibrary::Entry& entry)
{
    if (! load (PresetLibrary::read (entry), entry.name, entry.style))
        showWarning (entry.factory ? entry.path() + " could not be read." : PresetFile::notAPresetMessage (entry.file));

    if (browser.isVisible())
        browser.setCurrent (currentIndex());
}

void PresetNavigator::step (int direction)
{
    const auto& entries = library.getEntries();
    if (entries.empty())
        return;

    // Round the whole library; from outside it, the first or the last.
    const auto count = (int) entries.size();
    const auto at = currentIndex();
    const auto next = at < 0 ? (direction > 0 ? 0 : count - 1) : ((at + direction) % count + count) % count;
    load (entries[(size_t) next]);
}

void PresetNavigator::setListVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
    {
        if (onListOpening)
            onListOpening();
        browser.refresh();
        browser.setCurrent (currentIndex());
        browser.toFront (false);
    }
    browser.setVisible (shouldBeVisible);
}

bool PresetNavigator::keyPressed (const juce::KeyPress& key)
{
    if (! browser.isVisible() || key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
    {
        setListVisible (false);
        return true;
    }
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        browser.step (key == juce::KeyPress::downKey ? 1 : -1);
        return true;
    }
    return false;
}

juce::File PresetNavigator::fileToOffer() const
{
    // A factory preset cannot be changed: it is offered as a copy of the same name in the user folder. One of the
    // user's own is offered as itself.
    const auto folder = library.getUserFolder();
    if (const auto index = currentIndex(); index >= 0 && ! processor.pendingLoad.isWaiting())
    {
        const auto& entry = library.getEntries()[(size_t) index];
        return entry.factory ? folder.getChildFile (juce::File::createLegalFileName (entry.name) + PresetFile::extension)
                             : entry.file;
    }
    return folder.getChildFile ("My Preset.ondrel");
}

juce::File PresetNavigator::fileToSaveOver() const
{
    if (processor.pendingLoad.isWaiting() || currentIndex() < 0)
        return {};

    // A copy of a factory preset that is already there may be another version the user keeps: asked, not replaced.
    const auto& entry = library.getEntries()[(size_t) currentIndex()];
    const auto file = fileToOffer();
    return entry.factory && file.exists() ? juce::File() : file;
}

bool PresetNavigator::isModified() const
{
    const auto& name = processor.editorSettings.presetName;
    return ! processor.pendingLoad.isWaiting() && name.isNotEmpty() && ! loadedContent.isEmpty()
           && ! loadedContent.matches (PresetContent::of (processor));
}

void PresetNavigator::saved (const juce::File& file)
{
    const bool own = file.isAChildOf (library.getUserFolder());
    nameChanged (PresetFile::presetNameOf (file), own ? PresetLibrary::userStyle : "");
    library.rescan();
}

int PresetNavigator::currentIndex() const
{
    const auto& pending = processor.pendingLoad;
    const auto& settings = processor.editorSettings;
    const auto name = pending.isWaiting() ? pending.getWaitingName() : settings.presetName;
    const auto style = pending.isWaiting() ? pending.getWaitingStyle() : settings.presetStyle;
    if (name.isEmpty())
        return -1;
    if (style.isNotEmpty())
        return library.indexOf (style, name);

    // A name kept from before presets had styles: the first of that name.
    const auto& entries = library.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name.equalsIgnoreCase (name))
            return (int) i;
    return -1;
}

void PresetNavigator::compareWithCurrentPreset()
{
    // The preset as the library holds it, where it can be found; otherwise what plays now counts as unchanged.
    loadedContent = PresetContent::of (processor);
    if (const auto index = currentIndex(); index >= 0)
    {
        const auto saved = PresetContent::of (PresetLibrary::read (library.getEntries()[(size_t) index]), processor);
        if (! saved.isEmpty())
            loadedContent = saved;
    }
}

void PresetNavigator::showName()
{
    const auto& pending = processor.pendingLoad;
    if (pending.isWaiting())
    {
        // In yellow until the bar line, as a pattern picked while playing.
        nameLabel.setText (pending.getWaitingName(), juce::dontSendNotification);
        nameLabel.setColour (juce::Label::textColourId, Palette::playhead);
        return;
    }

    const auto& name = processor.editorSettings.presetName;
    nameLabel.setText (isModified() ? name + " *" : name, juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, Palette::text.withAlpha (0.7f));
}

#include "engine/ExportJob.h"
#include "support/ComponentTesting.h"
#include "support/ProcessorFixture.h"
#include "support/ScratchFolder.h"
#include "ui/OndrelEditor.h"
#include "ui/ParameterControl.h"

#include <gtest/gtest.h>

#include <memory>

// What the window offers a producer working in a DAW: MIDI learn on every control, the MIDI OUT switch in the
// plug-ins, and the sequence dragged out as a MIDI file.
class HostFeaturesEditorTest : public ::testing::Test
{
protected:
    explicit HostFeaturesEditorTest (OndrelProcessor::Outputs outputs = OndrelProcessor::Outputs::withStripsAndMidi)
        : processor (std::make_unique<OndrelProcessor> (outputs)), editor (std::make_unique<OndrelEditor> (*processor))
    {
        processor->prepareToPlay (44100.0, 512);
        dragFolder = scratch.folder.getChildFile ("dragged");
    }

    ~HostFeaturesEditorTest() override
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor->releaseResources();
    }

    void playBlock (const juce::MidiBuffer& in = {})
    {
        juce::AudioBuffer<float> buffer (2, 512);
        auto midi = in;
        processor->processBlock (buffer, midi);
    }

    // A right-click on a control, through the control's own mouse handlers and the editor's menu.
    juce::MouseEvent rightClickOn (juce::Component& control)
    {
        const auto centre = control.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::rightButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &control, &control, now, centre, now,
                 1, false };
    }

    // Picks an item of a menu by its text, as a click on it would.
    static bool choose (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            auto& item = items.getItem();
            if (item.text == text && item.isEnabled && item.action)
            {
                item.action();
                return true;
            }
        }
        return false;
    }

    static juce::StringArray texts (const juce::PopupMenu& menu)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (! items.getItem().isSeparator)
                result.add (items.getItem().text + (items.getItem().isEnabled ? "" : " (off)"));
        return result;
    }

    // The control tied to a parameter, wherever it sits in the window.
    static juce::Component* findControl (juce::Component& parent, const juce::String& parameterId)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getProperties().contains ("ondrelParameter") && ParameterControl::parameterIdOf (child) == parameterId)
                return child;
            if (auto* found = findControl (*child, parameterId))
                return found;
        }
        return nullptr;
    }

    juce::File writeDragFile() { return editor->writeDragFile(); }

    ScratchFolder scratch;
    std::unique_ptr<OndrelProcessor> processor;
    std::unique_ptr<OndrelEditor> editor;
    MidiLearn& learn = processor->getEngine().getMidiLearn();

    // The editor's parts, as its friend reaches them.
    MidiLearnMenu& menu = *editor->midiLearnMenu;
    MidiLearnPanel& panel = editor->midiLearnPanel;
    juce::TextButton& midiOutButton = editor->midiOutButton;
    juce::Label& masterLabel = editor->masterLabel;
    juce::Label& presetNameLabel = editor->presetNameLabel;
    MixerPanel& mixerPanel = editor->mixerPanel;
    juce::Component& canvas = editor->canvas;
    juce::File& dragFolder = editor->dragFolder;
};

namespace
{
struct StandaloneHostFeaturesTest : HostFeaturesEditorTest
{
    StandaloneHostFeaturesTest() : HostFeaturesEditorTest (OndrelProcessor::Outputs::mainOnly) {}
};
} // namespace

// Right-click the CUTOFF knob, choose MIDI learn, turn a controller: the knob is framed while it learns, the knob
// itself does not move, the controller then moves it and the list shows the mapping, which FORGET takes away.
TEST_F (HostFeaturesEditorTest, RightClickLearnsAControllerThatTheListShowsAndForgets)
{
    auto* cutoffKnob = findControl (*editor, "filter_cutoff");
    ASSERT_NE (cutoffKnob, nullptr);
    auto& knob = dynamic_cast<juce::Slider&> (*cutoffKnob);
    const auto before = knob.getValue();

    // The click belongs to the menu: the knob does not start a drag.
    knob.mouseDown (rightClickOn (knob));
    knob.mouseUp (rightClickOn (knob));
    EXPECT_EQ (knob.getValue(), before);

    const auto knobMenu = menu.menuFor ("filter_cutoff", &knob);
    EXPECT_EQ (texts (knobMenu), juce::StringArray ({ "Cutoff", "MIDI learn", "Forget CC - (off)", "MIDI learn list..." }));
    ASSERT_TRUE (choose (knobMenu, "MIDI learn"));
    menu.handleUpdateNowIfNeeded();
    EXPECT_TRUE (menu.getLearnFrame().isVisible());
    EXPECT_TRUE (menu.getLearnFrame().getBounds().contains (
        canvas.getLocalArea (&knob, knob.getLocalBounds())));
    EXPECT_EQ (texts (menu.menuFor ("filter_cutoff"))[1], "Cancel MIDI learn");

    juce::MidiBuffer turned;
    turned.addEvent (juce::MidiMessage::controllerEvent (2, 71, 100), 0);
    playBlock (turned);
    learn.handOnMoves();
    menu.handleUpdateNowIfNeeded();
    EXPECT_FALSE (menu.getLearnFrame().isVisible());
    EXPECT_EQ (learn.controllerFor (processor->parameterRefs.filterCutoff), 71);

    turned.clear();
    turned.addEvent (juce::MidiMessage::controllerEvent (2, 71, 127), 0);
    playBlock (turned);
    learn.handOnMoves();
    EXPECT_EQ (knob.getValue(), 20000.0) << "the knob follows the controller";

    ASSERT_TRUE (choose (menu.menuFor ("filter_cutoff"), "MIDI learn list..."));
    EXPECT_TRUE (panel.isVisible());
    ASSERT_EQ (panel.getNumRows(), 1);
    EXPECT_EQ (panel.getRowText (0), "CC 71 Cutoff");

    panel.forgetRow (0);
    menu.handleUpdateNowIfNeeded();
    EXPECT_EQ (panel.getNumRows(), 0);
    EXPECT_EQ (learn.controllerFor (processor->parameterRefs.filterCutoff), -1);
}

// Mute and solo are switches: a right-click opens their menu and leaves them as they are.
TEST_F (HostFeaturesEditorTest, ARightClickOnMuteOpensItsMenuWithoutMuting)
{
    auto& mute = mixerPanel.strips[1].muteButton;
    clickWith (mute, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (mute.getToggleState());
    EXPECT_EQ (rawValue (*processor, processor->parameterRefs.strips[1].mute), 0.0f);
    EXPECT_EQ (texts (menu.menuFor (ParameterControl::parameterIdOf (&mute)))[0], "Ch2 KICK Mute");

    leftClick (mute);
    EXPECT_TRUE (mute.getToggleState()) << "a left click still mutes";
}

// MIDI OUT shows in the plug-ins, on, left of MASTER; it switches what the processor sends. The standalone
// application has no MIDI out and keeps its transport bar as it was.
TEST_F (HostFeaturesEditorTest, MidiOutSwitchShowsInPluginsAndSwitchesTheOutput)
{
    auto& button = midiOutButton;
    ASSERT_TRUE (button.isVisible());
    EXPECT_TRUE (button.getToggleState());
    EXPECT_LT (button.getRight(), masterLabel.getX());
    EXPECT_FALSE (button.getBounds().intersects (presetNameLabel.getBounds()));

    leftClick (button);
    EXPECT_FALSE (processor->outputSettings.midiOut.load());

    // A project restored with it on shows on.
    processor->outputSettings.midiOut = true;
    editor->timerCallback();
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (StandaloneHostFeaturesTest, TheStandaloneHasNoMidiOutSwitch)
{
    EXPECT_FALSE (midiOutButton.isVisible());
    EXPECT_EQ (presetNameLabel.getBounds(), juce::Rectangle<int> (1014, 8, 120, 28));
}

// The dragged file is what EXPORT > MIDI writes for the same song, to the byte; a preset name that is no file name
// stays inside the drag folder.
TEST_F (HostFeaturesEditorTest, TheDraggedFileIsTheMidiExportOfTheSameSequence)
{
    processor->editorSettings.presetName = "../../Acid/Line";
    const auto dragged = writeDragFile();
    ASSERT_TRUE (dragged.existsAsFile());
    EXPECT_EQ (dragged.getParentDirectory(), dragFolder);
    EXPECT_TRUE (dragged.getFileName().endsWith (" - A1.mid")) << dragged.getFileName();

    ExportJob::Request request;
    request.kind = ExportJob::Kind::midi;
    request.loops = 4;
    request.target = scratch.file ("exported.mid");
    ExportJob job (*processor, request);
    ASSERT_TRUE (job.start());
    for (int i = 0; i < 500 && job.getOutcome() == ExportJob::Outcome::running; ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (job.getOutcome(), ExportJob::Outcome::written) << job.getError();

    juce::MemoryBlock a, b;
    ASSERT_TRUE (dragged.loadFileAsData (a));
    ASSERT_TRUE (request.target.loadFileAsData (b));
    EXPECT_TRUE (a == b);

    juce::MidiFile file;
    juce::MemoryInputStream stream (a, false);
    ASSERT_TRUE (file.readFrom (stream));
    EXPECT_EQ (file.getLastTimestamp(), 4 * 4 * 960.0) << "four loops of a bar, as the export's default";
}

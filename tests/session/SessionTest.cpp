#include "support/ProcessorFixture.h"
#include "engine/ExportJob.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock blobOf (OndrelProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace

// Generator and export settings and the selected drum row travel in the host's blob; the undo history does not.
TEST (Session, SettingsAreSavedWithTheStateButTheHistoryIsNot)
{
    OndrelProcessor source;
    auto& session = source.session;
    session.getGenerators().bass = { BassLineGenerator::Scale::dorian, 7, 3, 2, 75, 15, 50 };
    session.getGenerators().drums = { DrumGenerator::Style::electro, 25 };
    session.exportSettings = { 2, 0, 16 };
    session.setSelectedDrumRow (9);
    session.clearPattern (0);
    ASSERT_TRUE (session.getHistory().canUndo());

    OndrelProcessor restored;
    const auto blob = blobOf (source);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    const auto& bass = restored.session.getGenerators().bass;
    EXPECT_EQ (bass.scale, BassLineGenerator::Scale::dorian);
    EXPECT_EQ (bass.root, 7);
    EXPECT_EQ (bass.octave, 3);
    EXPECT_EQ (bass.octaves, 2);
    EXPECT_EQ (bass.density, 75);
    EXPECT_EQ (bass.accents, 15);
    EXPECT_EQ (bass.slides, 50);
    EXPECT_EQ (restored.session.getGenerators().drums.style, DrumGenerator::Style::electro);
    EXPECT_EQ (restored.session.getGenerators().drums.density, 25);
    EXPECT_EQ (restored.session.exportSettings.rateChoice, 2);
    EXPECT_EQ (restored.session.exportSettings.formatChoice, 0);
    EXPECT_EQ (restored.session.exportSettings.loops, 16);
    EXPECT_EQ (restored.session.getSelectedDrumRow(), 9);
    EXPECT_FALSE (restored.session.getHistory().canUndo());
}

// A blob from before the session, or a hand-made one with values out of range, loads: what is missing keeps its
// value, what is out of range is clamped.
TEST (Session, MissingAndOutOfRangeSettingsAreKeptOrClamped)
{
    OndrelProcessor processor;
    processor.session.getGenerators().bass.density = 40;
    processor.session.exportSettings.loops = 8;

    auto older = processor.createStateTree(); // no "Session" node, as every blob before it
    processor.loadStateTree (older);
    EXPECT_EQ (processor.session.getGenerators().bass.density, 40);
    EXPECT_EQ (processor.session.exportSettings.loops, 8);

    auto state = processor.createStateTree();
    auto node = processor.session.toTree();
    node.getChildWithName (PatternGenerators::settingsType).setProperty ("bassScale", 99, nullptr).setProperty ("bassNotes", -5, nullptr);
    node.getChildWithName (ExportSettings::type).setProperty ("rate", -1, nullptr).setProperty ("loops", 100000, nullptr);
    node.setProperty ("drumRow", 42, nullptr);
    state.appendChild (node, nullptr);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (processor.session.getGenerators().bass.scale, BassLineGenerator::Scale::chromatic);
    EXPECT_EQ (processor.session.getGenerators().bass.density, 0);
    EXPECT_EQ (processor.session.exportSettings.rateChoice, 0);
    EXPECT_EQ (processor.session.exportSettings.loops, ExportJob::maxLoops);
    EXPECT_EQ (processor.session.getSelectedDrumRow(), DrumPattern::numRows - 1);
}

// Undo cannot go back past a state a host restored behind the history's back; a load made through the history
// keeps it.
TEST (Session, AStateRestoredOutsideTheHistoryEndsIt)
{
    OndrelProcessor processor;
    auto& session = processor.session;
    session.clearPattern (0);
    EXPECT_FALSE (session.catchUpWithState());
    EXPECT_TRUE (session.getHistory().canUndo());

    session.getHistory().performWith ([&] { return processor.createStateTree(); }, "INIT", [&] { processor.resetToInit(); });
    session.stateLoadedHere();
    EXPECT_FALSE (session.catchUpWithState());
    EXPECT_EQ (session.getHistory().getNumSteps(), 2);

    const auto blob = blobOf (processor);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (session.catchUpWithState());
    EXPECT_FALSE (session.getHistory().canUndo());
}

// The audio thread plays what the session published, and only that: an edit of the session's bank is heard once it
// has been handed over whole.
TEST (Session, EditsReachThePlayingPatternsWhenPublished)
{
    PreparedProcessor fixture (48000.0, 64);
    auto& processor = *fixture.processor;
    auto& engine = processor.getEngine();
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    auto& bank = engine.getPatternBank();
    bank.synthPatterns[0].transpose = 7;
    bank.synthPatterns[1].steps[0].gate = true;
    processor.processBlock (buffer, midi);
    const auto& playing = engine.getPlayingPatterns();
    EXPECT_EQ (playing.synthPatterns[0].transpose.load(), 0) << "not published yet";
    EXPECT_FALSE (playing.synthPatterns[1].steps[0].gate.load());

    processor.session.clearPattern (1); // a command hands over the whole bank, the transpose of pattern 0 with it
    processor.processBlock (buffer, midi);
    EXPECT_EQ (engine.getPlayingPatterns().synthPatterns[0].transpose.load(), 7);
    EXPECT_FALSE (engine.getPlayingPatterns().synthPatterns[1].steps[0].gate.load());

    processor.session.undo();
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (engine.getPlayingPatterns().synthPatterns[1].steps[0].gate.load());
}

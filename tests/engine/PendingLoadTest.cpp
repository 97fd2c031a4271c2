#include "engine/PresetLibrary.h"
#include "engine/StateDocument.h"

#include "support/JuceStringPrinting.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// A preset picked while the sequencer plays takes over at the next bar line, with the transport running on.

namespace
{
constexpr int blockSize = 512;
constexpr int samplesPerBar = 88200; // 120 BPM at 44.1 kHz

// A preset unlike the demo: another tempo, another sound, and a song of three patterns of its own.
juce::ValueTree otherPreset (float bpm, int firstPattern = 3)
{
    OndrelProcessor source;
    PreparedProcessor::setParameter (source.parameterRefs.bpm, bpm);
    PreparedProcessor::setParameter (source.parameterRefs.filterCutoff, 2400.0f);
    auto& bank = source.getEngine().getPatternBank();
    bank.resetAll();
    for (int n = firstPattern; n < firstPattern + 3; ++n)
    {
        bank.synthPatterns[(size_t) n].steps[(size_t) n % 16].gate = true;
        bank.drumPatterns[(size_t) n].steps[0][(size_t) n % 16].active = true;
    }
    bank.setChain ({ firstPattern, firstPattern + 1, firstPattern + 2 });
    source.getEngine().getSongPlayer().setMode (PlayMode::Song);
    return source.createStateTree();
}

juce::ValueTree patternsOf (OndrelProcessor& processor) { return patternsToTree (processor.getEngine().getPatternBank()); }

juce::ValueTree patternsOf (const juce::ValueTree& document)
{
    auto bank = std::make_unique<PatternBank>();
    patternsFromTree (document.getChildWithName (StateDocument::patternsType), *bank);
    return patternsToTree (*bank);
}

struct PlayingInstrument
{
    PlayingInstrument()
    {
        fixture.processor->getEngine().publishPatterns();
        fixture.processor->getEngine().getClock().requestStart();
        reference.processor->getEngine().publishPatterns();
        reference.processor->getEngine().getClock().requestStart();
    }

    OndrelProcessor& processor() { return *fixture.processor; }
    AudioEngine& engine() { return processor().getEngine(); }
    float bpmInTree() { return rawValue (processor(), processor().parameterRefs.bpm); }

    // Plays up to the given sample; true when every block so far sounded exactly like the reference instrument, which
    // nobody asked to load anything.
    bool playUntil (int sample)
    {
        bool same = true;
        for (; position < sample; position += blockSize)
        {
            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
            juce::MidiBuffer midi;
            processor().processBlock (a, midi);
            reference.processor->processBlock (b, midi);
            for (int c = 0; c < 2; ++c)
                same = same && std::equal (a.getReadPointer (c), a.getReadPointer (c) + blockSize, b.getReadPointer (c));
        }
        return same;
    }

    // What the message thread does between blocks: the load's timer gets its turn.
    void letTheMessageThreadRun() { processor().pendingLoad.poll(); }

    PreparedProcessor fixture { 44100.0, blockSize };
    PreparedProcessor reference { 44100.0, blockSize };
    int position = 0;
};
} // namespace

// Nothing changes before the bar line - not a sample - and at its first step the patterns, the song and the sound are
// the preset's; the parameter tree follows on the message thread with the values that already play.
TEST (PendingLoad, APresetPickedWhilePlayingTakesOverAtTheNextBarLine)
{
    PlayingInstrument instrument;
    const auto demo = patternsOf (instrument.processor());
    const auto preset = otherPreset (100.0f);
    const auto revision = instrument.processor().stateRevision.load();

    ASSERT_TRUE (instrument.playUntil (samplesPerBar + samplesPerBar / 4));
    ASSERT_TRUE (instrument.processor().pendingLoad.request (preset, "Other", "User"));
    EXPECT_TRUE (instrument.processor().pendingLoad.isWaiting());

    // The block before the one holding the bar line at 2 bars.
    EXPECT_TRUE (instrument.playUntil (2 * samplesPerBar - blockSize)) << "the rest of the bar plays as it was";
    instrument.letTheMessageThreadRun();
    EXPECT_TRUE (patternsOf (instrument.processor()).isEquivalentTo (demo));
    EXPECT_FLOAT_EQ (instrument.bpmInTree(), 120.0f);
    EXPECT_EQ (instrument.processor().editorSettings.presetName, juce::String());

    EXPECT_FALSE (instrument.playUntil (2 * samplesPerBar + blockSize)) << "the bar line sounds the preset";
    EXPECT_TRUE (patternsToTree (instrument.engine().getPlayingPatterns()).isEquivalentTo (patternsOf (preset)));
    EXPECT_EQ (instrument.engine().getSongPlayer().getPlayingPattern(), 3) << "the song starts from its first bar";
    EXPECT_DOUBLE_EQ (instrument.engine().getClock().getTempo(), 100.0) << "the tempo changed with the bar";
    EXPECT_TRUE (instrument.engine().getClock().isPlaying());

    instrument.letTheMessageThreadRun();
    EXPECT_FALSE (instrument.processor().pendingLoad.isWaiting());
    EXPECT_TRUE (patternsOf (instrument.processor()).isEquivalentTo (patternsOf (preset))) << "the window's patterns follow";
    EXPECT_FLOAT_EQ (instrument.bpmInTree(), 100.0f);
    EXPECT_EQ (instrument.processor().editorSettings.presetName, "Other");
    EXPECT_EQ (instrument.processor().editorSettings.presetStyle, "User");
    EXPECT_EQ (instrument.processor().stateRevision.load(), revision + 1);
    EXPECT_EQ (instrument.engine().getStagedLoad(), AudioEngine::StagedLoad::idle);
}

// While a song plays, the preset's song starts from its first bar at the bar line, whatever bar the old one was in.
TEST (PendingLoad, ASongTakesOverFromItsFirstBar)
{
    PlayingInstrument instrument;
    auto& bank = instrument.engine().getPatternBank();
    bank.setChain ({ 0, 0, 0 });
    instrument.reference.processor->getEngine().getPatternBank().setChain ({ 0, 0, 0 });
    instrument.engine().getSongPlayer().setMode (PlayMode::Song);
    instrument.reference.processor->getEngine().getSongPlayer().setMode (PlayMode::Song);

    instrument.playUntil (samplesPerBar / 2);
    ASSERT_TRUE (instrument.processor().pendingLoad.request (otherPreset (120.0f, 10), "Song", {}));
    instrument.playUntil (samplesPerBar + blockSize);
    EXPECT_EQ (instrument.engine().getSongPlayer().getPlayingPattern(), 10) << "the old song was in its second bar";
    EXPECT_EQ (instrument.engine().getSongPlayer().getPlayingSongBar(), 0);
}

// While the transport stands, or when it stops before the bar line, the preset is there at once.
TEST (PendingLoad, LoadsAtOnceWhileTheTransportStands)
{
    PreparedProcessor stopped;
    ASSERT_TRUE (stopped.processor->pendingLoad.request (otherPreset (100.0f), "Now", {}));
    EXPECT_FALSE (stopped.processor->pendingLoad.isWaiting());
    EXPECT_FLOAT_EQ (rawValue (*stopped.processor, stopped.params.bpm), 100.0f);
    EXPECT_EQ (stopped.processor->editorSettings.presetName, "Now");

    PlayingInstrument instrument;
    instrument.playUntil (samplesPerBar / 2);
    ASSERT_TRUE (instrument.processor().pendingLoad.request (otherPreset (100.0f), "Later", {}));
    instrument.engine().getClock().requestStop();
    instrument.playUntil (samplesPerBar);
    instrument.letTheMessageThreadRun();
    EXPECT_FALSE (instrument.processor().pendingLoad.isWaiting());
    EXPECT_FLOAT_EQ (instrument.bpmInTree(), 100.0f);
    EXPECT_EQ (instrument.processor().editorSettings.presetName, "Later");

    // A document that is no state at all changes nothing, playing or not.
    EXPECT_FALSE (instrument.processor().pendingLoad.request (juce::ValueTree ("Nonsense"), "Bad", {}));
    EXPECT_EQ (instrument.processor().editorSettings.presetName, "Later");
}

// A second pick before the bar line replaces the first; INIT (or any other whole-state change) drops a waiting one.
TEST (PendingLoad, TheLastPickCountsAndInitDropsAWaitingOne)
{
    PlayingInstrument instrument;
    instrument.playUntil (samplesPerBar / 2);
    ASSERT_TRUE (instrument.processor().pendingLoad.request (otherPreset (100.0f), "First", {}));
    ASSERT_TRUE (instrument.processor().pendingLoad.request (otherPreset (130.0f, 20), "Second", {}));
    EXPECT_EQ (instrument.processor().pendingLoad.getWaitingName(), "Second");
    instrument.playUntil (samplesPerBar + blockSize);
    instrument.letTheMessageThreadRun();
    EXPECT_FLOAT_EQ (instrument.bpmInTree(), 130.0f);
    EXPECT_EQ (instrument.engine().getSongPlayer().getPlayingPattern(), 20);

    // Asked for right after the last one took over, while the engine still reads that one's values.
    ASSERT_TRUE (instrument.processor().pendingLoad.request (otherPreset (100.0f), "Dropped", {}));
    EXPECT_TRUE (instrument.processor().pendingLoad.isWaiting());
    instrument.playUntil (samplesPerBar + 2 * blockSize);
    instrument.letTheMessageThreadRun();
    EXPECT_EQ (instrument.engine().getStagedLoad(), AudioEngine::StagedLoad::armed);
    instrument.processor().resetToInit();
    EXPECT_FALSE (instrument.processor().pendingLoad.isWaiting());
    instrument.playUntil (3 * samplesPerBar);
    instrument.letTheMessageThreadRun();
    EXPECT_FLOAT_EQ (instrument.bpmInTree(), 120.0f);
    EXPECT_EQ (instrument.engine().getSongPlayer().getPlayingPattern(), 0);
    EXPECT_NE (instrument.processor().editorSettings.presetName, "Dropped");
}

// Every factory preset can take over from every style's while playing, and plays on cleanly.
TEST (PendingLoad, FactoryPresetsFollowOneAnotherCleanly)
{
    PlayingInstrument instrument;
    for (const auto& style : PresetLibrary::factoryStyles())
    {
        const auto entry = std::find_if (PresetLibrary::factoryPresets().begin(), PresetLibrary::factoryPresets().end(),
                                         [&] (const PresetLibrary::Entry& e) { return e.style == style; });
        ASSERT_TRUE (instrument.processor().pendingLoad.request (PresetLibrary::read (*entry), entry->name, entry->style));

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 2 * 44100 * 60 / 70 * 4 / blockSize; ++i)
        {
            instrument.processor().processBlock (block, midi);
            ASSERT_EQ (countBadSamples (block), 0) << entry->path();
            if (i % 64 == 0)
                instrument.letTheMessageThreadRun();
        }
        instrument.letTheMessageThreadRun();
        EXPECT_EQ (instrument.processor().editorSettings.presetName, entry->name);
    }
}

// A host restoring a project on another thread while a pick waits: the host's state stays, whether the pick had reached
// its bar line or not.
TEST (PendingLoad, AStateRestoredOnAnotherThreadWins)
{
    for (const bool pastTheBarLine : { false, true })
    {
        SCOPED_TRACE (pastTheBarLine ? "put in place already" : "waiting for its bar line");
        PlayingInstrument instrument;
        instrument.playUntil (samplesPerBar / 2);
        ASSERT_TRUE (instrument.processor().pendingLoad.request (otherPreset (100.0f), "Picked", {}));
        if (pastTheBarLine)
            instrument.playUntil (samplesPerBar + blockSize);

        const auto project = otherPreset (140.0f, 30);
        std::thread host ([&] { EXPECT_TRUE (instrument.processor().loadStateTree (project)); });
        host.join();

        instrument.letTheMessageThreadRun();
        instrument.playUntil (3 * samplesPerBar);
        instrument.letTheMessageThreadRun();
        EXPECT_FALSE (instrument.processor().pendingLoad.isWaiting());
        EXPECT_FLOAT_EQ (instrument.bpmInTree(), 140.0f);
        EXPECT_DOUBLE_EQ (instrument.engine().getClock().getTempo(), 140.0);
        EXPECT_TRUE (patternsOf (instrument.processor()).isEquivalentTo (patternsOf (project)));
        EXPECT_NE (instrument.processor().editorSettings.presetName, "Picked");
    }
}

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
void renderBlock (OndrelProcessor& processor, int numSamples, const TransportInfo& transport = {})
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;
    processor.getEngine().render (buffer, midi, transport);
}
} // namespace

TEST (EngineTransport, ANewProcessorHasAStoppedClock)
{
    PreparedProcessor p;
    const auto& clock = p.processor->getEngine().getClock();
    EXPECT_FALSE (clock.isPlaying());
    EXPECT_FALSE (clock.isHostSynced());
    EXPECT_EQ (clock.getCurrentStep(), -1);

    renderBlock (*p.processor, 512);
    EXPECT_FALSE (clock.isPlaying()) << "nothing plays until asked";
}

TEST (EngineTransport, StartFromTheEditorPlaysAndStopsAtTheNextBlocks)
{
    PreparedProcessor p;
    auto& clock = p.processor->getEngine().getClock();

    clock.requestStart();
    renderBlock (*p.processor, 512);
    EXPECT_TRUE (clock.isPlaying());
    EXPECT_EQ (clock.getCurrentStep(), 0);

    // 40 blocks of 512 at 120 BPM: 20992 samples, step 3 started at 16538.
    for (int block = 1; block < 41; ++block)
        renderBlock (*p.processor, 512);
    EXPECT_EQ (clock.getCurrentStep(), 3);

    clock.requestStop();
    renderBlock (*p.processor, 512);
    EXPECT_FALSE (clock.isPlaying());
    EXPECT_EQ (clock.getCurrentStep(), -1);
}

TEST (EngineTransport, TempoAndSwingFollowTheirParameters)
{
    PreparedProcessor p;
    auto& clock = p.processor->getEngine().getClock();

    p.setParameter (p.params.bpm, 90.0f);
    p.setParameter (p.params.swing, 75.0f);
    renderBlock (*p.processor, 64);
    EXPECT_DOUBLE_EQ (clock.tempo, 90.0);
    EXPECT_FLOAT_EQ (clock.swing, 0.75f) << "75 % is a swing fraction of 0.75";
    EXPECT_DOUBLE_EQ (clock.getTempo(), 90.0) << "published for the editor";

    // Prepare reads them as well, before any block.
    p.setParameter (p.params.bpm, 170.0f);
    p.setParameter (p.params.swing, 62.0f);
    p.processor->prepareToPlay (48000.0, 256);
    EXPECT_DOUBLE_EQ (clock.tempo, 170.0);
    EXPECT_FLOAT_EQ (clock.swing, 0.62f);
}

TEST (EngineTransport, ALongBlockIsPlayedInPreparedSizePieces)
{
    // At 200 BPM and 44100 Hz the gate end of step 0 is at 0.125 beats = 1653.75 -> sample 1654. Two 1000-sample
    // blocks at the prepared size 512 are played as 512 + 488 + 512 + 488, so the clock's last call covers samples
    // 1512 .. 1999 and holds that tick at 1654 - 1512 = 142; one call per block would have put it at 654.
    PreparedProcessor p (44100.0, 512);
    p.setParameter (p.params.bpm, 200.0f);
    auto& clock = p.processor->getEngine().getClock();
    clock.requestStart();

    renderBlock (*p.processor, 1000);
    renderBlock (*p.processor, 1000);
    ASSERT_EQ (clock.eventCount, 1);
    EXPECT_EQ (clock.events[0].kind, StepEventKind::GateEnd);
    EXPECT_EQ (clock.events[0].sampleOffset, 142);
    EXPECT_EQ (clock.events[0].step, 0);
}

TEST (EngineTransport, EachPieceSeesTheHostPositionAtItsOwnFirstSample)
{
    // A host at 120 BPM: a 1000-sample block is played as 512 + 488. The second piece must be told the host was at
    // 512 / 22050 beats there; told 0 instead, the clock would see a 0.023-beat jump back, relocate and play step 0
    // a second time.
    PreparedProcessor p (44100.0, 512);
    auto& clock = p.processor->getEngine().getClock();

    TransportInfo host;
    host.hostValid = true;
    host.hostPlaying = true;
    host.hostBpm = 120.0;

    int startsOfStepZero = 0;
    for (int block = 0; block < 3; ++block)
    {
        host.ppqPosition = block * 1000 / 22050.0;
        renderBlock (*p.processor, 1000, host);
        EXPECT_TRUE (clock.isHostSynced());
        for (int i = 0; i < clock.eventCount; ++i)
            startsOfStepZero += (clock.events[(size_t) i].kind == StepEventKind::StepStart && clock.events[(size_t) i].step == 0);
    }

    EXPECT_EQ (startsOfStepZero, 0) << "step 0 started in the first piece, which was not the last call";
    EXPECT_EQ (clock.getCurrentStep(), 0) << "3000 samples is before step 1 at 5513";
}

TEST (EngineTransport, TransportSurvivesReleaseAndPrepare)
{
    PreparedProcessor p;
    auto& clock = p.processor->getEngine().getClock();
    clock.requestStart();
    renderBlock (*p.processor, 512);

    p.processor->releaseResources();
    p.processor->prepareToPlay (48000.0, 128);
    renderBlock (*p.processor, 128);
    EXPECT_TRUE (clock.isPlaying());
    EXPECT_FALSE (clock.stoppedThisBlock);
    EXPECT_EQ (clock.getCurrentStep(), 0);
}

TEST (EngineTransport, BlocksThatCannotSoundDoNotRunTheClock)
{
    PreparedProcessor p;
    auto& clock = p.processor->getEngine().getClock();
    clock.requestStart();

    juce::AudioBuffer<float> mono (1, 512);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processor->getEngine().render (mono, midi, {});
    p.processor->getEngine().render (empty, midi, {});
    EXPECT_FALSE (clock.isPlaying()) << "the request waits for a block that plays";

    renderBlock (*p.processor, 512);
    EXPECT_TRUE (clock.isPlaying());
    EXPECT_EQ (clock.getCurrentStep(), 0);
}

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

std::unique_ptr<OndrelProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<OndrelProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->setPlayConfigDetails (0, 2, 44100.0, 512);
    processor->prepareToPlay (44100.0, 512);
    return processor;
}
} // namespace

TEST (EngineTransport, APluginHostsPlayHeadDrivesTheClockButTheStandaloneAppIgnoresIt)
{
    struct Case { const char* what; juce::AudioProcessor::WrapperType wrapper; double hostBpm; bool synced; double tempo; };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "plug-in", juce::AudioProcessor::wrapperType_VST3, 133.0, true, 133.0 },
        { "plug-in, tempo not a number", juce::AudioProcessor::wrapperType_VST3, notANumber, true, 120.0 },
        { "standalone", juce::AudioProcessor::wrapperType_Standalone, 133.0, false, 120.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeProcessor (c.wrapper);
        FakePlayHead playHead;
        playHead.info.setIsPlaying (true);
        playHead.info.setBpm (c.hostBpm);
        playHead.info.setPpqPosition (0.0);
        processor->setPlayHead (&playHead);

        auto& clock = processor->getEngine().getClock();
        for (int block = 0; block < 3; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 1000);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            playHead.info.setPpqPosition ((block + 1) * 1000 * clock.getTempo() / (44100.0 * 60.0));
        }

        EXPECT_EQ (clock.isHostSynced(), c.synced);
        EXPECT_EQ (clock.isPlaying(), c.synced);
        EXPECT_DOUBLE_EQ (clock.getTempo(), c.tempo);
        processor->setPlayHead (nullptr);
    }
}

TEST (EngineTransport, AnLv2HostsLastPositionCarriesOnThroughBlocksWithoutOne)
{
    // LV2 hosts send the transport only when it changes. Started at beat 0 at 120 BPM and then quiet for eleven more
    // 1000-sample blocks, the host is at 12000 samples, inside step 2 (from 11025): the clock must be there, still
    // following the host. A VST3 host sends its transport with every block, so there a block without one means the
    // host has none and the clock lets go.
    struct Case { const char* what; juce::AudioProcessor::WrapperType wrapper; bool synced; int step; };
    const Case cases[] = {
        { "LV2", juce::AudioProcessor::wrapperType_LV2, true, 2 },
        { "VST3", juce::AudioProcessor::wrapperType_VST3, false, -1 },
    };

    struct AnnouncingPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return std::exchange (next, {}); }
        mutable juce::Optional<PositionInfo> next;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeProcessor (c.wrapper);
        AnnouncingPlayHead playHead;
        processor->setPlayHead (&playHead);
        auto& clock = processor->getEngine().getClock();

        auto play = [&] (int blocks) {
            for (int block = 0; block < blocks; ++block)
            {
                juce::AudioBuffer<float> buffer (2, 1000);
                juce::MidiBuffer midi;
                processor->processBlock (buffer, midi);
            }
        };

        juce::AudioPlayHead::PositionInfo start;
        start.setIsPlaying (true);
        start.setBpm (120.0);
        start.setPpqPosition (0.0);
        playHead.next = start;
        play (12);
        EXPECT_EQ (clock.isHostSynced(), c.synced);
        EXPECT_EQ (clock.getCurrentStep(), c.step);

        // The host stops, says so once, and stays stopped.
        juce::AudioPlayHead::PositionInfo stop;
        stop.setIsPlaying (false);
        stop.setBpm (120.0);
        stop.setPpqPosition (12000.0 / 22050.0);
        playHead.next = stop;
        play (3);
        EXPECT_FALSE (clock.isPlaying());
        processor->setPlayHead (nullptr);
    }
}

TEST (EngineTransport, AnLv2HostThatSendsNoBeatPositionIsFollowedFromItsTimeAndBar)
{
    // Started at bar 3 (sample 176400 at 120 BPM, 8 beats in) with only time, bar and tempo, then quiet for twelve
    // 1000-sample blocks: 12000 samples and the 73-sample look-ahead later the steps are at 8.5475 beats, step 34.
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
    FakePlayHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    playHead.info.setTimeInSamples (176400);
    playHead.info.setBarCount (2);
    processor->setPlayHead (&playHead);

    auto& clock = processor->getEngine().getClock();
    juce::AudioBuffer<float> buffer (2, 1000);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (clock.isHostSynced());
    EXPECT_EQ (clock.getCurrentGlobalStep(), 32);

    struct Silent : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    } silent;
    processor->setPlayHead (&silent);
    for (int block = 1; block < 12; ++block)
        processor->processBlock (buffer, midi);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (clock.isHostSynced());
    EXPECT_EQ (clock.getCurrentGlobalStep(), 34);
    processor->setPlayHead (nullptr);
}

TEST (EngineTransport, BypassedTheInstrumentIsSilentButKeepsInStepWithTheHost)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    FakePlayHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    processor->setPlayHead (&playHead);
    auto& clock = processor->getEngine().getClock();

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    int64_t position = 0;
    auto play = [&] (bool bypassed) {
        playHead.info.setPpqPosition ((double) position / 22050.0);
        if (bypassed)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);
        position += buffer.getNumSamples();
    };

    for (int block = 0; block < 20; ++block)
    {
        play (true);
        ASSERT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f) << "block " << block;
    }

    // 20480 samples and the look-ahead: beat 0.932, step 3.
    EXPECT_EQ (clock.getCurrentGlobalStep(), 3);
    EXPECT_EQ (processor->getLatencySamples(), 73) << "bypass keeps the latency the host was told";

    // Back on: the demo sounds at once, still in step 3 (up to 21577 with the look-ahead; beat 2 is at 22050).
    play (false);
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.01f);
    EXPECT_EQ (clock.getCurrentGlobalStep(), 3);
    play (false);
    EXPECT_EQ (clock.getCurrentGlobalStep(), 4);
    processor->setPlayHead (nullptr);
}

#include "sequencer/SongModel.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

// Which pattern plays, heard in the output. Pattern 0 is silent and pattern 1 hits the kick on every step, so the
// first sample that is not zero tells to the sample when pattern 1 began: on a bar line, or the switch was wrong.
namespace
{
constexpr int barSamples = 88200; // 16 sixteenths at 120 BPM and 44100 Hz
constexpr double beatsPerSample = 120.0 / (60.0 * 44100.0);

struct Performance
{
    explicit Performance (int preparedBlockSize = 512) : p (44100.0, preparedBlockSize)
    {
        auto& bank = engine().getPatternBank();
        bank.resetAll();
        for (auto& step : bank.drumPatterns[1].steps[0])
            step = { true, 1.0f, 0.0f, 0.5f };
    }

    AudioEngine& engine() { return p.processor->getEngine(); }
    SongPlayer& songPlayer() { return engine().getSongPlayer(); }

    // Renders `total` samples of the left channel in host blocks of `blockSize`. `beforeBlock` may act at the start
    // of each block (it gets the block's first sample and its MIDI); with `hostStart` a playing host drives the
    // transport from that quarter note, otherwise PLAY was pressed before the first block.
    std::vector<float> render (int total, int blockSize, std::function<void (int64_t, juce::MidiBuffer&)> beforeBlock = {},
                               std::optional<double> hostStart = {})
    {
        engine().publishPatterns(); // what the test wrote into the bank before
        if (! hostStart)
            engine().getClock().requestStart();

        std::vector<float> out;
        for (int64_t done = 0; done < total; done += blockSize)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            if (beforeBlock)
                beforeBlock (done, midi);

            TransportInfo transport;
            if (hostStart)
                transport = { true, true, 120.0, *hostStart + (double) done * beatsPerSample };

            engine().render (buffer, midi, transport);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        out.resize ((size_t) total);
        return out;
    }

    // The same under a playing host whose position, in quarter notes, the function gives for each block's start.
    std::vector<float> renderUnderHost (int total, int blockSize, std::function<double (int64_t)> position)
    {
        engine().publishPatterns();
        std::vector<float> out;
        for (int64_t done = 0; done < total; done += blockSize)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            engine().render (buffer, midi, TransportInfo { true, true, 120.0, position (done) });
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        out.resize ((size_t) total);
        return out;
    }

    PreparedProcessor p;
};

// Once, at the first block that starts at or after the given sample.
std::function<void (int64_t, juce::MidiBuffer&)> at (int64_t sample, std::function<void()> action)
{
    auto done = std::make_shared<bool> (false);
    return [=] (int64_t blockStart, juce::MidiBuffer&)
    {
        if (! *done && blockStart >= sample)
        {
            *done = true;
            action();
        }
    };
}

// Only where the block that holds the sample starts.
std::function<void (int64_t, juce::MidiBuffer&)> inBlockAt (int64_t sample, int blockSize,
                                                           std::function<void (int64_t, juce::MidiBuffer&)> send)
{
    return [=] (int64_t blockStart, juce::MidiBuffer& midi)
    {
        if (blockStart <= sample && sample < blockStart + blockSize)
            send (blockStart, midi);
    };
}

int64_t firstSound (const std::vector<float>& out)
{
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f)
            return (int64_t) i;
    return -1;
}

// Pattern 1 from the top: where its first step is heard (the limiter's look-ahead and the kick's own start).
const std::vector<float>& patternOneFromTheTop()
{
    static const auto out = []
    {
        Performance r;
        r.songPlayer().selectPattern (1);
        return r.render (60000, 512);
    }();
    return out;
}

int64_t onset() { return firstSound (patternOneFromTheTop()); }

// The output from `from` on matches pattern 1 played from the top, bit for bit: the whole bar came from pattern 1.
testing::AssertionResult playsPatternOneFrom (const std::vector<float>& out, int64_t from)
{
    const auto& reference = patternOneFromTheTop();
    if (firstSound (out) != from + onset())
        return testing::AssertionFailure() << "first sound at sample " << firstSound (out) << ", expected "
                                           << from + onset();
    for (size_t k = 0; k < reference.size() && (size_t) from + k < out.size(); ++k)
        if (out[(size_t) from + k] != reference[k])
            return testing::AssertionFailure() << "differs from pattern 1 at " << k << " samples into the bar";
    return testing::AssertionSuccess();
}
} // namespace

TEST (SongPlayback, APatternChosenMidBarStartsOnTheNextBarLineAtEveryBlockSize)
{
    ASSERT_GT (onset(), 0);

    struct Case { int prepared, hostBlock; };
    for (const auto c : { Case { 512, 512 }, Case { 512, 1000 }, Case { 64, 64 }, Case { 441, 441 }, Case { 32, 7 },
                          Case { 4096, 4096 } })
    {
        SCOPED_TRACE (testing::Message() << "prepared " << c.prepared << ", blocks of " << c.hostBlock);
        Performance r (c.prepared);
        const auto out = r.render (barSamples + 40000, c.hostBlock, at (30000, [&] { r.songPlayer().selectPattern (1); }));
        EXPECT_TRUE (playsPatternOneFrom (out, barSamples));
        EXPECT_EQ (r.songPlayer().getPlayingPattern(), 1);
    }
}

TEST (SongPlayback, UnderAHostThePatternSwitchesOnTheHostsBarLine)
{
    // From quarter note 1 the next bar line is 3 beats (66150 samples) away; from -2.5 it is the origin, 2.5 beats
    // (55125 samples) away.
    struct Case { double hostStart; int64_t barLine; int prepared, hostBlock; };
    for (const auto c : { Case { 1.0, 66150, 512, 512 }, Case { 1.0, 66150, 512, 1000 }, Case { -2.5, 55125, 64, 64 },
                          Case { -2.5, 55125, 256, 333 } })
    {
        SCOPED_TRACE (testing::Message() << "host from " << c.hostStart << ", blocks of " << c.hostBlock);
        Performance r (c.prepared);
        const auto out = r.render ((int) c.barLine + 30000, c.hostBlock,
                                   at (c.hostBlock, [&] { r.songPlayer().selectPattern (1); }), c.hostStart);
        EXPECT_TRUE (playsPatternOneFrom (out, c.barLine));
    }
}

TEST (SongPlayback, TheSongStartsFromItsFirstBarOnItsOwnClockAndFromTheHostsBarUnderAHost)
{
    {
        // PLAY with the song {0, 1}: the silent bar first, then pattern 1.
        Performance r;
        r.engine().getPatternBank().setChain ({ 0, 1 });
        r.songPlayer().setMode (PlayMode::Song);
        EXPECT_TRUE (playsPatternOneFrom (r.render (barSamples + 30000, 512), barSamples));
    }
    {
        // A host playing from bar 1 plays its bar of the song at once.
        Performance r;
        r.engine().getPatternBank().setChain ({ 0, 1 });
        r.songPlayer().setMode (PlayMode::Song);
        EXPECT_TRUE (playsPatternOneFrom (r.render (30000, 512, {}, 4.0), 0));
    }
    {
        // The song {1, 0} switched on mid-bar 0 while pattern 0 loops: bar 1 is the song's first bar.
        Performance r;
        r.engine().getPatternBank().setChain ({ 1, 0 });
        EXPECT_TRUE (playsPatternOneFrom (
            r.render (barSamples + 30000, 512, at (30000, [&] { r.songPlayer().setMode (PlayMode::Song); })), barSamples));
    }
    {
        // The same under a host from quarter note 0: bar 1 is the song's bar 1 (silent), bar 2 its bar 0.
        Performance r;
        r.engine().getPatternBank().setChain ({ 1, 0 });
        EXPECT_TRUE (playsPatternOneFrom (
            r.render (2 * barSamples + 30000, 512, at (30000, [&] { r.songPlayer().setMode (PlayMode::Song); }), 0.0),
            2 * barSamples));
    }
}

TEST (SongPlayback, ASongEditedWhileItPlaysFinishesTheBarAsItBegan)
{
    // Song {1} becomes {0} in the middle of bar 0: the output is the one of the song {1, 0} played from the top.
    Performance reference;
    reference.engine().getPatternBank().setChain ({ 1, 0 });
    reference.songPlayer().setMode (PlayMode::Song);
    const auto expected = reference.render (2 * barSamples, 512);

    Performance r;
    auto& bank = r.engine().getPatternBank();
    bank.setChain ({ 1 });
    r.songPlayer().setMode (PlayMode::Song);
    const auto out = r.render (2 * barSamples, 512, at (30000, [&] { bank.setChain ({ 0 }); r.engine().publishPatterns(); }));

    ASSERT_EQ (out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], expected[i]) << "sample " << i;
}

TEST (SongPlayback, MidiProgramChangesPickThePatternForTheNextBarLine)
{
    const auto programChange = [] (int channel, int program, int position)
    {
        return [=] (int64_t, juce::MidiBuffer& midi) { midi.addEvent (juce::MidiMessage::programChange (channel, program), position); };
    };
    // Mid-bar on channel 5; on the bar line's own sample (88200 = 88064 + 136 in blocks of 512); one sample late.
    struct Case { int64_t sample; int channel; int64_t heardFrom; };
    for (const auto c : { Case { 30000, 5, barSamples }, Case { barSamples, 10, barSamples },
                          Case { barSamples + 1, 1, 2 * barSamples } })
    {
        SCOPED_TRACE (testing::Message() << "program change at sample " << c.sample);
        Performance r;
        const auto blockStart = c.sample / 512 * 512;
        const auto out = r.render ((int) c.heardFrom + 30000, 512,
                                   inBlockAt (c.sample, 512, programChange (c.channel, 1, (int) (c.sample - blockStart))));
        EXPECT_TRUE (playsPatternOneFrom (out, c.heardFrom));
        EXPECT_EQ (r.songPlayer().getSelectedPattern(), 1) << "the window shows it too";
    }

    {
        // Programs 64 and up name no pattern; in song mode a program change only selects, the song plays on.
        Performance r;
        r.render (2048, 512, programChange (3, 64, 0));
        EXPECT_EQ (r.songPlayer().getSelectedPattern(), 0);

        r.engine().getPatternBank().setChain ({ 0 });
        r.songPlayer().setMode (PlayMode::Song);
        const auto out = r.render (2 * barSamples, 512, programChange (3, 1, 100));
        EXPECT_EQ (r.songPlayer().getSelectedPattern(), 1);
        EXPECT_EQ (firstSound (out), -1) << "the song of pattern 0 is silent";
    }
}

TEST (SongPlayback, PatternChoicesSongEditsAndPatternCopiesWhileTheAudioThreadPlays)
{
    // Everything the patterns view and a host's program changes do, at once with the audio thread: nothing blocks,
    // every sample stays a number within +-1, and a thread sanitizer build finds no race.
    PreparedProcessor fixture (48000.0, 256);
    auto& processor = *fixture.processor;
    auto& engine = processor.getEngine();
    SongModel model (engine.getPatternBank(), engine.getSongPlayer());
    engine.publishPatterns();
    engine.getClock().requestStart();

    std::atomic<bool> audioStarted { false }, stopAudio { false };
    std::atomic<int> blocks { 0 }, badSamples { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int block = 0; ! stopAudio.load(); ++block)
        {
            midi.clear();
            if (block % 5 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1 + block % 16, block % 64), block % 256);
            processor.processBlock (buffer, midi);
            badSamples += countBadSamples (buffer);
            ++blocks;
            audioStarted = true;
        }
    });

    while (! audioStarted.load())
        std::this_thread::yield();

    int seen = 0;
    for (int round = 0; round < 400 || blocks.load() < 300; ++round)
    {
        model.selectPattern (round % 64);
        model.setMode (round % 40 < 20 ? PlayMode::Song : PlayMode::Pattern);
        model.appendBar (round % 64);
        if (model.getSongLength() > 40)
            model.deleteBar (round % 40);
        model.duplicateBar (0);
        model.setBar (1, (round * 7) % 64);
        model.setSynthLength (round % 64, 1 + round % 16);
        model.setTranspose (round % 64, round % 49 - 24);
        model.setDrumLength (round % 64, 16 - round % 16);
        model.copyPattern (0);
        model.pastePattern (1 + round % 63);
        model.duplicatePattern (round % 64);
        if (round % 9 == 0)
            model.clearPattern (round % 64);
        if (round % 100 == 50)
            processor.resetToInit();
        engine.publishPatterns();

        seen += model.getPlayer().getPlayingPattern() + model.getPlayer().getPlayingSongBar() + (model.isSwitchPending() ? 1 : 0);
        model.followPlayback();

        if (round > 100000)
            break;
        std::this_thread::yield();
    }

    stopAudio = true;
    audio.join();

    EXPECT_GE (blocks.load(), 300);
    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_NE (seen, 0);
}

TEST (SongPlayback, APatternThatComesInStartsOnItsFirstStepAndLoopsAgainstTheBarAtEveryBlockSize)
{
    // Pattern 2 is 12 steps long: a kick on its step 1 and a snare on its step 8. Counted from the transport's origin
    // it would enter bar 1 on its step 5; it must sound exactly as when played from the top, for two bars (where
    // its third turn begins on step 9 of bar 1: it keeps looping against the bar).
    const auto writePatternTwo = [] (Performance& r)
    {
        auto& drums = r.engine().getPatternBank().drumPatterns[2];
        drums.length = 12;
        drums.steps[0][0] = { true, 1.0f, 0.0f, 0.5f };
        drums.steps[1][7] = { true, 1.0f, 0.0f, 0.5f };
    };
    const auto reference = [&]
    {
        Performance r;
        writePatternTwo (r);
        r.songPlayer().selectPattern (2);
        return r.render (2 * barSamples, 512);
    }();
    ASSERT_NE (firstSound (reference), -1);

    const auto matchesFrom = [&] (const std::vector<float>& out, int64_t from) -> testing::AssertionResult
    {
        if (firstSound (out) != from + firstSound (reference))
            return testing::AssertionFailure() << "first sound at " << firstSound (out) << ", expected "
                                               << from + firstSound (reference);
        for (size_t k = 0; k < reference.size() && (size_t) from + k < out.size(); ++k)
            if (out[(size_t) from + k] != reference[k])
                return testing::AssertionFailure() << "differs from the pattern's first run " << k << " samples in";
        return testing::AssertionSuccess();
    };

    struct Way
    {
        const char* what;
        int64_t heardFrom;
        std::function<std::vector<float> (Performance&, int blockSize)> play;
    };
    const Way ways[] = {
        { "switch queued mid-bar", barSamples, [] (Performance& r, int block)
          { return r.render (3 * barSamples, block, at (30000, [&] { r.songPlayer().selectPattern (2); })); } },
        { "song bar", barSamples, [] (Performance& r, int block)
          {
              r.engine().getPatternBank().setChain ({ 0, 2, 2 });
              r.songPlayer().setMode (PlayMode::Song);
              return r.render (3 * barSamples, block);
          } },
        { "MIDI program change", barSamples, [] (Performance& r, int block)
          {
              return r.render (3 * barSamples, block, inBlockAt (30000, block, [] (int64_t, juce::MidiBuffer& midi)
                                                                 { midi.addEvent (juce::MidiMessage::programChange (1, 2), 0); }));
          } },
        { "host program", barSamples, [] (Performance& r, int block)
          { return r.render (3 * barSamples, block, at (30000, [&] { r.p.processor->setCurrentProgram (2); })); } },
        { "host jumps onto bar 10 of the song {0, 0, 2, 2}", -1, [] (Performance& r, int block)
          {
              r.engine().getPatternBank().setChain ({ 0, 0, 2, 2 });
              r.songPlayer().setMode (PlayMode::Song);
              const auto jump = (30000 / block + 1) * block;
              return r.renderUnderHost (jump + 2 * barSamples, block, [=] (int64_t sample)
                                        { return sample < jump ? (double) sample * beatsPerSample
                                                               : 40.0 + (double) (sample - jump) * beatsPerSample; });
          } },
    };

    struct Blocks { int prepared, hostBlock; };
    for (const auto& way : ways)
        for (const auto b : { Blocks { 512, 512 }, Blocks { 64, 64 }, Blocks { 441, 1000 }, Blocks { 32, 7 } })
        {
            SCOPED_TRACE (testing::Message() << way.what << ", prepared " << b.prepared << ", blocks of " << b.hostBlock);
            Performance r (b.prepared);
            writePatternTwo (r);
            const auto out = way.play (r, b.hostBlock);
            const auto from = way.heardFrom >= 0 ? way.heardFrom : (30000 / b.hostBlock + 1) * b.hostBlock;
            EXPECT_TRUE (matchesFrom (out, from));
        }
}

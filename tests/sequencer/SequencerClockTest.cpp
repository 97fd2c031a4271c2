#include "sequencer/SequencerClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <thread>
#include <vector>

// Lets failing expectations print whole events.
inline bool operator== (const StepEvent& a, const StepEvent& b)
{
    return a.kind == b.kind && a.sampleOffset == b.sampleOffset && a.step == b.step;
}

inline void PrintTo (const StepEvent& e, std::ostream* os)
{
    *os << '{' << (e.kind == StepEventKind::StepStart ? "StepStart" : "GateEnd") << ", offset " << e.sampleOffset
        << ", step " << e.step << '}';
}

namespace
{
constexpr auto start = StepEventKind::StepStart;
constexpr auto gateEnd = StepEventKind::GateEnd;

TransportInfo host (double ppq, bool playing = true, double bpm = 120.0)
{
    TransportInfo t;
    t.hostValid = true;
    t.hostPlaying = playing;
    t.hostBpm = bpm;
    t.ppqPosition = ppq;
    return t;
}

std::vector<StepEvent> eventsOf (const SequencerClock& clock)
{
    return { clock.events.begin(), clock.events.begin() + clock.eventCount };
}

// A clock at 120 BPM, 44100 Hz: one beat is 22050 samples, one step 5512.5.
struct StartedClock
{
    explicit StartedClock (float swing = 0.5f)
    {
        clock.prepare (44100.0);
        clock.swing = swing;
        clock.requestStart();
    }

    SequencerClock clock;
};

// A tick with its position counted from the first sample of the first block.
struct TimedTick
{
    StepEventKind kind;
    int64_t sample;
    int64_t step;

    bool operator== (const TimedTick& o) const { return kind == o.kind && sample == o.sample && step == o.step; }
};

void PrintTo (const TimedTick& t, std::ostream* os)
{
    *os << '{' << (t.kind == StepEventKind::StepStart ? "StepStart" : "GateEnd") << " at " << t.sample << ", step "
        << t.step << '}';
}

// Runs the free-running clock in equal blocks until totalSamples have passed.
std::vector<TimedTick> runFreeClock (SequencerClock& clock, int blockSize, int64_t totalSamples)
{
    std::vector<TimedTick> ticks;
    for (int64_t blockStart = 0; blockStart < totalSamples; blockStart += blockSize)
    {
        clock.process (blockSize, {});
        for (const auto& e : eventsOf (clock))
            if (blockStart + e.sampleOffset < totalSamples)
                ticks.push_back ({ e.kind, blockStart + e.sampleOffset, e.step });
    }
    return ticks;
}
} // namespace

TEST (SequencerClock, PlacesTheFirstTicksOnTheWorkedSamples)
{
    // 120 BPM at 44100 Hz is 22050 samples a beat; tick k of a straight bar sits at ceil(k * 2756.25).
    // Swing 0.75 delays step 1 by half a sixteenth to 0.375 beats (8268.75 -> 8269) and each gate ends half-way
    // through its own step: 0.1875 beats (4135) and 0.4375 beats (9647).
    struct Case { float swing; int32_t offsets[5]; };
    for (const auto& c : { Case { 0.5f, { 0, 2757, 5513, 8269, 11025 } }, Case { 0.75f, { 0, 4135, 8269, 9647, 11025 } } })
    {
        SCOPED_TRACE (testing::Message() << "swing " << c.swing);
        StartedClock s (c.swing);
        s.clock.process (11026, {});

        const std::vector<StepEvent> expected { { start, c.offsets[0], 0 }, { gateEnd, c.offsets[1], 0 },
                                                 { start, c.offsets[2], 1 }, { gateEnd, c.offsets[3], 1 },
                                                 { start, c.offsets[4], 2 } };
        EXPECT_EQ (eventsOf (s.clock), expected);
        EXPECT_EQ (s.clock.getCurrentStep(), 2);
    }
}

TEST (SequencerClock, FirstBlockHoldsStepZeroAndTheGateEndsInTheSixthBlock)
{
    StartedClock s;

    s.clock.process (512, {});
    EXPECT_EQ (eventsOf (s.clock), (std::vector<StepEvent> { { start, 0, 0 } }));
    EXPECT_EQ (s.clock.getCurrentStep(), 0);
    EXPECT_TRUE (s.clock.isPlaying());
    EXPECT_FALSE (s.clock.stoppedThisBlock);

    for (int block = 1; block < 5; ++block)
    {
        s.clock.process (512, {});
        EXPECT_EQ (s.clock.eventCount, 0) << "block " << block;
    }

    // Absolute sample 2757 is offset 2757 - 5 * 512 = 197 in the sixth block.
    s.clock.process (512, {});
    EXPECT_EQ (eventsOf (s.clock), (std::vector<StepEvent> { { gateEnd, 197, 0 } }));
}

TEST (SequencerClock, BlockSizeDoesNotMoveAnyTick)
{
    // Two bars with heavy swing: every block size must land each tick on the same absolute sample as one long
    // block does.
    constexpr int64_t twoBars = 8 * 22050;
    StartedClock reference (0.66f);
    const auto expected = runFreeClock (reference.clock, (int) twoBars, twoBars);
    ASSERT_EQ (expected.size(), 64u);

    for (const int blockSize : { 1, 37, 64, 441, 512, 4096 })
    {
        StartedClock s (0.66f);
        const auto seen = runFreeClock (s.clock, blockSize, twoBars);
        EXPECT_EQ (seen, expected) << "block size " << blockSize;
    }
}

TEST (SequencerClock, StopAndStartRequestsTakeEffectAtTheNextBlock)
{
    StartedClock s;
    s.clock.process (512, {});
    s.clock.process (512, {});

    // A stop silences the block, reports the stop once and clears the play position.
    s.clock.requestStop();
    s.clock.process (512, {});
    EXPECT_EQ (s.clock.eventCount, 0);
    EXPECT_TRUE (s.clock.stoppedThisBlock);
    EXPECT_FALSE (s.clock.isPlaying());
    EXPECT_EQ (s.clock.getCurrentStep(), -1);

    s.clock.process (512, {});
    EXPECT_FALSE (s.clock.stoppedThisBlock) << "the flag lives for one block";

    // Stopping a stopped clock reports nothing.
    s.clock.requestStop();
    s.clock.process (512, {});
    EXPECT_FALSE (s.clock.stoppedThisBlock);

    // Starting a stopped clock is not a stop, and it begins at the top.
    s.clock.requestStart();
    s.clock.process (512, {});
    EXPECT_FALSE (s.clock.stoppedThisBlock);
    EXPECT_EQ (eventsOf (s.clock), (std::vector<StepEvent> { { start, 0, 0 } }));
}

TEST (SequencerClock, StartWhilePlayingRestartsFromTheTopInTheSameBlock)
{
    struct Case { const char* what; bool alsoStop; };
    for (const auto& c : { Case { "start", false }, Case { "stop and start together", true } })
    {
        SCOPED_TRACE (c.what);
        StartedClock s;
        for (int block = 0; block < 30; ++block) // past step 2
            s.clock.process (512, {});
        ASSERT_EQ (s.clock.getCurrentStep(), 2);

        if (c.alsoStop)
            s.clock.requestStop();
        s.clock.requestStart();
        s.clock.process (512, {});

        EXPECT_TRUE (s.clock.stoppedThisBlock);
        EXPECT_TRUE (s.clock.isPlaying());
        EXPECT_EQ (eventsOf (s.clock), (std::vector<StepEvent> { { start, 0, 0 } }));
        EXPECT_EQ (s.clock.getCurrentStep(), 0);
    }
}

TEST (SequencerClock, PrepareKeepsTheTransportRunning)
{
    StartedClock s;
    s.clock.tempo = 90.0;
    for (int block = 0; block < 5; ++block)
        s.clock.process (512, {});

    s.clock.prepare (48000.0);
    EXPECT_EQ (s.clock.eventCount, 0);
    EXPECT_TRUE (s.clock.isPlaying());
    EXPECT_DOUBLE_EQ (s.clock.tempo, 90.0);

    // 2560 samples at 44100 Hz and 90 BPM put the position at 0.0871 beats; the gate end of step 0 (0.125 beats)
    // is 0.0379 beats = 1213 samples later at 48000 Hz.
    s.clock.process (2048, {});
    const double expected = (0.125 - 2560 * 90.0 / (44100.0 * 60.0)) * 48000.0 * 60.0 / 90.0;
    EXPECT_EQ (eventsOf (s.clock), (std::vector<StepEvent> { { gateEnd, (int32_t) std::ceil (expected), 0 } }));
}

TEST (SequencerClock, MoreThan64TicksInABlockArriveLateButNoneIsLost)
{
    // At 100 Hz and 400 BPM a tick comes every 1.875 samples: 107 ticks (0 .. 106) are due in a 200-sample block.
    SequencerClock clock;
    clock.prepare (100.0);
    clock.tempo = 400.0;
    clock.requestStart();

    std::vector<int64_t> ticks;
    const auto collect = [&]
    {
        for (const auto& e : eventsOf (clock))
            ticks.push_back (e.step * 2 + (e.kind == gateEnd ? 1 : 0));
    };

    clock.process (200, {});
    collect();
    ASSERT_EQ (clock.eventCount, 64);
    EXPECT_EQ (clock.events[63].sampleOffset, 119); // tick 63 at 118.125

    // The 43 ticks cut off (64 .. 106) open the next block at offset 0, then tick 107 (200.625) sits at offset 1.
    clock.process (200, {});
    collect();
    ASSERT_EQ (clock.eventCount, 64);
    for (int i = 0; i < 43; ++i)
        EXPECT_EQ (clock.events[(size_t) i].sampleOffset, 0) << "late tick " << 64 + i;
    EXPECT_EQ (clock.events[43].sampleOffset, 1);

    clock.process (200, {});
    collect();

    ASSERT_EQ (ticks.size(), 192u);
    for (size_t i = 0; i < ticks.size(); ++i)
        ASSERT_EQ (ticks[i], (int64_t) i) << "tick lost or repeated";
}

TEST (SequencerClock, FollowsAPlayingHostAndDiscardsRequestsMeanwhile)
{
    SequencerClock clock;
    clock.prepare (44100.0);
    clock.tempo = 90.0;

    clock.requestStart();
    clock.requestStop();
    clock.process (512, host (0.0, true, 133.0));
    EXPECT_TRUE (clock.isPlaying());
    EXPECT_TRUE (clock.isHostSynced());
    EXPECT_DOUBLE_EQ (clock.getTempo(), 133.0);
    EXPECT_EQ (eventsOf (clock), (std::vector<StepEvent> { { start, 0, 0 } }));

    // The host stops: the sequence stops too, and the requests made earlier are gone.
    clock.process (512, host (0.5, false));
    EXPECT_TRUE (clock.stoppedThisBlock);
    EXPECT_FALSE (clock.isPlaying());
    EXPECT_FALSE (clock.isHostSynced());
    EXPECT_DOUBLE_EQ (clock.getTempo(), 90.0);
    EXPECT_EQ (clock.getCurrentStep(), -1);

    // A start arriving as the host stops plays free-running from the top.
    clock.process (512, host (0.0, true));
    clock.requestStart();
    clock.process (512, {});
    EXPECT_TRUE (clock.stoppedThisBlock);
    EXPECT_TRUE (clock.isPlaying());
    EXPECT_FALSE (clock.isHostSynced());
    EXPECT_EQ (eventsOf (clock), (std::vector<StepEvent> { { start, 0, 0 } }));
}

TEST (SequencerClock, AHostAdvancingExactlyIsFollowedTickForTick)
{
    // An odd tempo and rate, so positions are never round numbers; 3000 blocks of 480 samples are 30 s.
    constexpr double rate = 48000.0, bpm = 97.3;
    constexpr int blockSize = 480;
    SequencerClock clock;
    clock.prepare (rate);
    clock.swing = 0.55f;

    std::vector<int64_t> ticks;
    for (int block = 0; block < 3000; ++block)
    {
        clock.process (blockSize, host (block * blockSize * bpm / (60.0 * rate), true, bpm));
        for (const auto& e : eventsOf (clock))
            ticks.push_back (e.step * 2 + (e.kind == gateEnd ? 1 : 0));
    }

    ASSERT_EQ (ticks.size(), 390u); // 30 s at 97.3 BPM = 48.65 beats; tick 389 is at 48.64 with this swing
    for (size_t i = 0; i < ticks.size(); ++i)
        ASSERT_EQ (ticks[i], (int64_t) i) << "tick lost or repeated";
}

TEST (SequencerClock, RelocatesOnlyWhenTheHostJumpsBeyondTheTolerance)
{
    // Block A ends 0.001 beats before the gate end of step 0 (0.125 beats); block B starts `jump` further on than
    // A's end, passing over that tick. Within the tolerance the host has only rounded: the clock counts on by itself
    // and the tick falls on its own sample of B. Beyond it the clock relocates and the passed tick is skipped, so B
    // opens with the start of step 1. Tolerance: max(4 samples, 1/960 beat).
    struct Case { double rate; double bpm; double jump; bool relocates; int keptOffset; };
    const Case cases[] = {
        { 44100.0, 120.0, 0.0009, false, 23 }, // tolerance 1/960 beat; 0.001 beats is 22.05 samples
        { 44100.0, 120.0, -0.0009, false, 23 },
        { 44100.0, 120.0, 0.002, true, 0 },
        { 1000.0, 300.0, 0.015, false, 1 }, // tolerance 4 samples = 0.02 beats
        { 1000.0, 300.0, 0.03, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.bpm << " BPM, jump " << c.jump);
        SequencerClock clock;
        clock.prepare (c.rate);

        const double blockBeats = 64 * c.bpm / (60.0 * c.rate);
        const double endOfA = 0.125 - 0.001;
        clock.process (64, host (endOfA - blockBeats, true, c.bpm));
        clock.process (4096, host (endOfA + c.jump, true, c.bpm));

        ASSERT_GT (clock.eventCount, 0);
        if (c.relocates)
            EXPECT_EQ (clock.events[0].kind, start) << "step 0's gate end should have been skipped";
        else
            EXPECT_EQ (clock.events[0], (StepEvent { gateEnd, c.keptOffset, 0 }));
    }
}

TEST (SequencerClock, HostPositionsRoundedTo1920thsOfABeatLeaveEveryTickOnItsSample)
{
    // Hosts that count in ticks of 1/1920 beat (11.5 samples at 120 BPM) hand over positions floored to them.
    // Over 64 bars every step start must stay within a sample of its exact place, at any block size.
    constexpr double sampleRate = 44100.0;
    for (const double bpm : { 90.0, 120.0, 133.0 })
        for (const int blockSize : { 64, 100, 512, 2048 })
        {
            SCOPED_TRACE (testing::Message() << bpm << " BPM, blocks of " << blockSize);
            SequencerClock clock;
            clock.prepare (sampleRate);
            const double samplesPerBeat = sampleRate * 60.0 / bpm;
            const auto total = (int64_t) (64 * 4 * samplesPerBeat);

            int64_t worst = 0, starts = 0;
            for (int64_t blockStart = 0; blockStart < total; blockStart += blockSize)
            {
                const double exact = (double) blockStart / samplesPerBeat;
                clock.process (blockSize, host (std::floor (exact * 1920.0) / 1920.0, true, bpm));
                for (const auto& e : eventsOf (clock))
                    if (e.kind == start && e.step < 64 * 16)
                    {
                        const auto ideal = (int64_t) std::ceil ((double) e.step * 0.25 * samplesPerBeat - 1.0e-6);
                        worst = std::max (worst, std::abs (blockStart + e.sampleOffset - ideal));
                        ++starts;
                    }
            }
            EXPECT_EQ (starts, 64 * 16);
            EXPECT_LE (worst, 1);
        }
}

TEST (SequencerClock, StepsRunAheadOfTheHostByTheLookaheadAndALocateLosesNone)
{
    // 73 samples of look-ahead at 120 BPM, 44100 Hz. The host reports the timeline where the sound leaves the
    // limiter, so a step is due 73 samples before the host's position reaches it.
    constexpr int lead = 73;
    auto ahead = [] (double ppq) {
        auto t = host (ppq);
        t.lookaheadSamples = lead;
        return t;
    };

    SequencerClock clock;
    clock.prepare (44100.0);

    // Rolling from 0: step 0 is already due, so it plays at once; step 1 (5512.5 samples) comes 73 early.
    std::vector<TimedTick> ticks;
    for (int64_t blockStart = 0; blockStart < 8192; blockStart += 512)
    {
        clock.process (512, ahead ((double) blockStart / 22050.0));
        for (const auto& e : eventsOf (clock))
            ticks.push_back ({ e.kind, blockStart + e.sampleOffset, e.step });
    }
    ASSERT_GE (ticks.size(), 3u);
    EXPECT_EQ (ticks[0], (TimedTick { start, 0, 0 }));
    EXPECT_EQ (ticks[1], (TimedTick { gateEnd, 2757 - lead, 0 }));
    EXPECT_EQ (ticks[2], (TimedTick { start, 5513 - lead, 1 }));

    // A loop back to beat 1: the step on the host's position plays at once, not skipped for lying behind the lead.
    clock.process (512, ahead (1.0));
    ASSERT_GT (clock.eventCount, 0);
    EXPECT_EQ (clock.events[0], (StepEvent { start, 0, 4 }));
}

TEST (SequencerClock, AStartFromARoundedPreRollPlaysTheFirstStepWhereTheHostsMusicStarts)
{
    // How Ardour starts a plug-in with 73 samples of latency at 120 BPM: one cycle split into 679 samples from
    // -752, the 73-sample pre-roll from -73 and 272 samples from 0, its positions rounded to 1/1920 beat until
    // the sample time takes over. Step 0, due 73 samples ahead of beat 0, belongs at the pre-roll's first sample;
    // counted from the rounded -752 (5 samples off) it would fall 5 samples before the end of the first piece.
    auto rounded = [] (double samples, bool exact = false) {
        auto t = host (exact ? samples / 22050.0 : std::round (samples / 22050.0 * 1920.0) / 1920.0);
        t.lookaheadSamples = 73;
        t.exactPosition = exact;
        return t;
    };

    SequencerClock clock;
    clock.prepare (44100.0);
    clock.process (679, rounded (-752.0));
    EXPECT_EQ (clock.eventCount, 0) << "step 0 came early, at " << clock.events[0].sampleOffset;
    clock.process (73, rounded (-73.0));
    EXPECT_EQ (eventsOf (clock), (std::vector<StepEvent> { { start, 0, 0 } }));
    clock.process (272, rounded (0.0, true));
    clock.process (4096, rounded (272.0, true));
    ASSERT_EQ (clock.eventCount, 1);
    EXPECT_EQ (clock.events[0], (StepEvent { gateEnd, 2757 - 73 - 272, 0 })) << "the exact time sets the count right";
}

TEST (SequencerClock, ANegativeHostPositionStartsOnNegativeSteps)
{
    // -0.5 beats is step -2; steps -2 and -1 show as positions 14 and 15 of the bar, and the global step is
    // published as it is, for patterns shorter than a bar.
    SequencerClock clock;
    clock.prepare (44100.0);

    std::vector<int> shownSteps;
    std::vector<int64_t> startedSteps, publishedSteps;
    for (int block = 0; block < 24; ++block) // 12288 samples: past step 0 at 11025
    {
        clock.process (512, host (-0.5 + block * 512 / 22050.0));
        for (const auto& e : eventsOf (clock))
            if (e.kind == start)
            {
                startedSteps.push_back (e.step);
                shownSteps.push_back (clock.getCurrentStep());
                publishedSteps.push_back (clock.getCurrentGlobalStep());
            }
    }

    EXPECT_EQ (startedSteps, (std::vector<int64_t> { -2, -1, 0 }));
    EXPECT_EQ (shownSteps, (std::vector<int> { 14, 15, 0 }));
    EXPECT_EQ (publishedSteps, startedSteps);
}

TEST (SequencerClock, HostTempoIsRaisedToOneBpmAndUnusablePositionsCountAsNoHost)
{
    SequencerClock clock;
    clock.prepare (44100.0);
    clock.process (512, host (0.0, true, 0.25));
    EXPECT_DOUBLE_EQ (clock.getTempo(), 1.0);

    clock.process (512, host (0.0, true, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_DOUBLE_EQ (clock.getTempo(), 1.0);

    // A position that is not a number, or too far out to resolve single ticks, is treated as no position: the
    // host-synced clock stops, as when the host stops reporting.
    for (const double ppq : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e30 })
    {
        SequencerClock c;
        c.prepare (44100.0);
        c.process (512, host (0.0));
        c.process (512, host (ppq));
        EXPECT_FALSE (c.isPlaying()) << "position " << ppq;
        EXPECT_TRUE (c.stoppedThisBlock) << "position " << ppq;
        EXPECT_EQ (c.eventCount, 0);
    }
}

TEST (SequencerClock, EditorRequestsAndReadsWhileTheAudioThreadPlays)
{
    // The editor presses PLAY and STOP and polls the published state while blocks run; every value it reads must
    // be a real one (a thread sanitizer build also checks that no access races).
    SequencerClock clock;
    clock.prepare (44100.0);
    std::atomic<bool> editorReady { false }, done { false };

    std::thread audio ([&]
    {
        while (! editorReady)
            std::this_thread::yield();

        for (int block = 0; block < 20000; ++block)
            clock.process (64, {});
        done = true;
    });

    int invalid = 0, presses = 0;
    editorReady = true;
    while (! done)
    {
        (presses++ % 2 == 0) ? clock.requestStart() : clock.requestStop();
        const int step = clock.getCurrentStep();
        invalid += (step < -1 || step > 15);
        invalid += (clock.getTempo() != 120.0);
        invalid += (clock.isHostSynced() ? 1 : 0);
        clock.isPlaying();
    }
    audio.join();

    EXPECT_EQ (invalid, 0);
}

#include "engine/HostTransport.h"

#include <gtest/gtest.h>

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;
constexpr double rate = 44100.0;

// What an LV2 host that gives no beat position sends: sample time, bar, tempo and whether it rolls.
PositionInfo timeAndBar (int64_t time, int64_t bar, double bpm = 120.0, bool playing = true)
{
    PositionInfo p;
    p.setTimeInSamples (time);
    p.setBarCount (bar);
    p.setBpm (bpm);
    p.setIsPlaying (playing);
    return p;
}
} // namespace

TEST (HostTransport, WorksThePositionOutFromTheTimeWithinTheBarTheHostNames)
{
    using TimeSignature = juce::AudioPlayHead::TimeSignature;
    struct Case { const char* what; int64_t time; double bpm; juce::Optional<int64_t> bar; juce::Optional<TimeSignature> signature; double expected; };
    const Case cases[] = {
        { "no bar: from the time alone", 33075, 120.0, {}, {}, 1.5 },
        { "bar agrees", 99225, 120.0, int64_t { 1 }, {}, 4.5 },
        { "bar agrees, 3/4", 99225, 120.0, int64_t { 1 }, TimeSignature { 3, 4 }, 4.5 },
        { "6/8 bars are three beats", 66150, 120.0, int64_t { 1 }, TimeSignature { 6, 8 }, 3.0 },
        // A slower tempo earlier in the session: the time alone would say bar 3; the host says bar 2.
        { "bar disagrees: kept within the host's bar", 286650, 120.0, int64_t { 2 }, {}, 9.0 },
        { "bar zero, time zero", 0, 97.0, int64_t { 0 }, {}, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (HostTransport::positionFromTime (c.time, c.bpm, rate, c.bar, c.signature), c.expected, 1.0e-9);
    }
}

TEST (HostTransport, AHostWithoutBeatPositionsIsCountedOnAtItsTempoAndTakenAfreshOnALocate)
{
    HostTransport host;

    // Started at bar 1 (0-based), then silent: LV2 hosts speak only when something changes.
    auto t = host.next (timeAndBar (88200, 1), 512, rate, true);
    ASSERT_TRUE (t.hostValid);
    EXPECT_TRUE (t.hostPlaying);
    EXPECT_DOUBLE_EQ (t.ppqPosition, 4.0);
    for (int block = 1; block < 10; ++block)
        t = host.next ({}, 512, rate, true);
    EXPECT_NEAR (t.ppqPosition, 4.0 + 9 * 512 / 22050.0, 1.0e-9);

    // A tempo change, announced with the running time: the position goes on from where it was, at the old tempo
    // up to here and the new one after, instead of being worked out again from the time at the new tempo.
    const double before = t.ppqPosition + 512 / 22050.0;
    t = host.next (timeAndBar (88200 + 10 * 512, 1, 90.0), 512, rate, true);
    EXPECT_NEAR (t.ppqPosition, before, 1.0e-9);
    EXPECT_DOUBLE_EQ (t.hostBpm, 90.0);
    t = host.next ({}, 512, rate, true);
    EXPECT_NEAR (t.ppqPosition, before + 512 * 90.0 / (60.0 * rate), 1.0e-9);

    // A locate: the time jumps, so the position is worked out from it again.
    t = host.next (timeAndBar (0, 0, 90.0), 512, rate, true);
    EXPECT_DOUBLE_EQ (t.ppqPosition, 0.0);

    // Stopped, then started where it stands: from the time, not counted on.
    host.next (timeAndBar (44100, 0, 90.0, false), 512, rate, true);
    t = host.next (timeAndBar (44100, 0, 90.0, true), 512, rate, true);
    EXPECT_DOUBLE_EQ (t.ppqPosition, 1.5);
}

TEST (HostTransport, ABeatPositionWinsAndABlockWithoutReportMeansNoHostUnlessCarriedForward)
{
    PositionInfo p = timeAndBar (88200, 7);
    p.setPpqPosition (2.25);

    HostTransport vst3;
    EXPECT_DOUBLE_EQ (vst3.next (p, 512, rate, false).ppqPosition, 2.25);
    EXPECT_FALSE (vst3.next ({}, 512, rate, false).hostValid);

    // No time, no beat position: nothing to follow.
    PositionInfo bare;
    bare.setIsPlaying (true);
    bare.setBpm (120.0);
    HostTransport lv2;
    EXPECT_FALSE (lv2.next (bare, 512, rate, true).hostValid);

    // A tempo that is not a number, or not above zero, counts as none.
    for (const double bpm : { std::numeric_limits<double>::quiet_NaN(), 0.0, -5.0 })
    {
        HostTransport h;
        p.setBpm (bpm);
        EXPECT_DOUBLE_EQ (h.next (p, 512, rate, false).hostBpm, 120.0) << bpm;
    }
}

TEST (HostTransport, ARoundedBeatPositionIsMadeExactByTheSampleTimeWhereTheyAgree)
{
    // 1000 samples at 120 BPM are 0.0453515 beats; a host counting in 1/1920 beat says 87/1920 = 0.0453125.
    PositionInfo p = timeAndBar (1000, 0);
    p.setPpqPosition (87.0 / 1920.0);
    HostTransport host;
    EXPECT_DOUBLE_EQ (host.next (p, 512, rate, false).ppqPosition, 1000.0 / 22050.0);

    // Negative times (a host's pre-roll) too.
    p.setTimeInSamples (-73);
    p.setPpqPosition (-6.0 / 1920.0);
    EXPECT_DOUBLE_EQ (host.next (p, 512, rate, false).ppqPosition, -73.0 / 22050.0);

    // A session whose tempo changed earlier: the time tells another position, and the host's beat position holds.
    p.setTimeInSamples (441000);
    p.setPpqPosition (17.5);
    EXPECT_DOUBLE_EQ (host.next (p, 512, rate, false).ppqPosition, 17.5);
}

TEST (HostTransport, TimeRunningOnWhileTheHostSaysItStandsIsAPreRoll)
{
    // Ardour pre-rolls an LV2 plug-in by its latency with the speed still at 0, but its time runs on.
    HostTransport host;
    EXPECT_FALSE (host.next (timeAndBar (-752, 0, 120.0, false), 679, rate, true).hostPlaying);
    const auto preRoll = host.next (timeAndBar (-73, 0, 120.0, false), 73, rate, true);
    EXPECT_TRUE (preRoll.hostPlaying);
    EXPECT_DOUBLE_EQ (preRoll.ppqPosition, -73.0 / 22050.0);
    EXPECT_TRUE (host.next (timeAndBar (0, 0), 272, rate, true).hostPlaying);

    // A stop reported where the rolling time had got to is a stop, and stays one through blocks without a report.
    HostTransport rolling;
    rolling.next (timeAndBar (0, 0), 512, rate, true);
    rolling.next ({}, 512, rate, true);
    EXPECT_FALSE (rolling.next (timeAndBar (1024, 0, 120.0, false), 512, rate, true).hostPlaying);
    EXPECT_FALSE (rolling.next ({}, 512, rate, true).hostPlaying);

    // Standing still, the time does not move.
    HostTransport stopped;
    stopped.next (timeAndBar (272, 0, 120.0, false), 1024, rate, true);
    EXPECT_FALSE (stopped.next (timeAndBar (272, 0, 120.0, false), 1024, rate, true).hostPlaying);
}

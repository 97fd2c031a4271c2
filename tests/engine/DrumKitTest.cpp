#include "engine/DrumKit.h"
#include "support/DrumVoiceTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace
{
// Tracks of strips 2 (KICK) to 8 (PERC), rendered in blocks the way the engine walks its sub-blocks.
struct KitTracks
{
    static constexpr int numStrips = 7;
    std::array<std::vector<float>, numStrips> tracks;

    KitTracks (int numSamples, float startValue)
    {
        for (auto& t : tracks)
            t.assign (static_cast<size_t> (numSamples), startValue);
    }

    void render (DrumKit& kit, int from, int count)
    {
        const auto at = [&] (int strip) { return tracks[static_cast<size_t> (strip - 2)].data() + from; };
        kit.render (at (2), at (3), at (4), at (5), at (6), at (7), at (8), count);
    }

    void renderAll (DrumKit& kit, int blockSize)
    {
        const auto total = static_cast<int> (tracks[0].size());

        for (int from = 0; from < total; from += blockSize)
            render (kit, from, std::min (blockSize, total - from));
    }

    const std::vector<float>& strip (int number) const { return tracks[static_cast<size_t> (number - 2)]; }
};

std::unique_ptr<DrumVoice> referenceVoice (DrumInstrument instrument)
{
    return allDrumVoices()[static_cast<size_t> (instrument)].make();
}
} // namespace

TEST (DrumKit, EachInstrumentSoundsInItsOwnStripOnly)
{
    // Each hit is compared sample for sample with a lone voice built with the instrument's construction values
    // and played the way the kit plays it (tune, decay, trigger), so a wrong pitch, class or strip shows up.
    struct Case
    {
        DrumInstrument instrument;
        int strip;
    };

    using DI = DrumInstrument;
    const Case cases[] = {
        { DI::Kick, 2 },     { DI::Snare, 3 },    { DI::ClosedHat, 4 }, { DI::OpenHat, 4 },
        { DI::Clap, 5 },     { DI::LowTom, 6 },   { DI::MidTom, 6 },    { DI::HighTom, 6 },
        { DI::Cymbal, 7 },   { DI::Rimshot, 8 },  { DI::Cowbell, 8 },   { DI::LowConga, 6 },
        { DI::MidConga, 6 }, { DI::HighConga, 6 }, { DI::Maracas, 8 },  { DI::Claves, 8 },
    };

    constexpr int numSamples = 6000;
    constexpr float alreadyThere = 0.25f; // render adds into what the tracks hold

    for (const auto& c : cases)
    {
        const auto name = allDrumVoices()[static_cast<size_t> (c.instrument)].name;

        DrumKit kit;
        kit.prepare (48000.0, 256);
        kit.trigger (c.instrument, 0.8f, 3.0f, 0.3f);
        KitTracks out (numSamples, alreadyThere);
        out.renderAll (kit, 256);

        auto reference = referenceVoice (c.instrument);
        reference->prepare (48000.0, 256);
        hit (*reference, 0.8f, 3.0f, 0.3f);
        auto expected = renderVoice (*reference, numSamples);

        for (auto& x : expected)
            x = alreadyThere + x;

        for (int strip = 2; strip <= 8; ++strip)
        {
            if (strip == c.strip)
                EXPECT_EQ (out.strip (strip), expected) << name << " in strip " << strip;
            else
                EXPECT_EQ (out.strip (strip), std::vector<float> (numSamples, alreadyThere)) << name << " leaked into strip " << strip;
        }
    }
}

// The voices render a stretch at a time; every block size must give the sample-by-sample sound bit for bit: hits
// that start while the last still rings (and fades under the new one), hits that die out inside a block, and a
// block that is just one sample.
// The snare, the hats, the clap and the cymbal run their resonators side by side; every combination, with hits
// ending at different samples, must give each voice exactly the samples it gives alone.
TEST (DrumKit, VoicesSoundingTogetherSoundAsTheyDoAlone)
{
    using DI = DrumInstrument;
    struct Voice
    {
        DI instrument;
        float decay;
    };
    // The open hat after the closed one, so that no choke comes between them.
    // Each ends at its own sample, so some stop in the middle of a stretch that others play to its end; the second
    // round of hits starts from the filter memories the first one left.
    const Voice voices[] = { { DI::Snare, 0.05f }, { DI::ClosedHat, 0.3f }, { DI::OpenHat, 0.2f }, { DI::Clap, 0.1f },
                             { DI::Cymbal, 0.05f } };
    constexpr int numSamples = 12000;

    for (unsigned mask = 1; mask < 32; ++mask)
    {
        SCOPED_TRACE ("voices " + std::to_string (mask));
        DrumKit kit;
        kit.prepare (48000.0, 256);
        std::array<std::unique_ptr<DrumVoice>, 5> references;
        for (size_t v = 0; v < 5; ++v)
        {
            references[v] = referenceVoice (voices[v].instrument);
            references[v]->prepare (48000.0, 256);
        }

        for (int round = 0; round < 2; ++round)
        {
            std::array<std::vector<float>, 5> alone;
            for (size_t v = 0; v < 5; ++v)
            {
                alone[v].assign ((size_t) numSamples, 0.0f);
                if ((mask & (1u << v)) == 0)
                    continue;
                kit.trigger (voices[v].instrument, 0.7f, 1.0f, voices[v].decay);
                hit (*references[v], 0.7f, 1.0f, voices[v].decay);
                alone[v] = renderVoice (*references[v], numSamples);
            }

            KitTracks out (numSamples, 0.0f);
            out.renderAll (kit, 200);

            std::vector<float> hats ((size_t) numSamples);
            for (size_t i = 0; i < hats.size(); ++i)
                hats[i] = 0.0f + (alone[2][i] + alone[1][i]);
            EXPECT_EQ (out.strip (3), alone[0]);
            EXPECT_EQ (out.strip (4), hats);
            EXPECT_EQ (out.strip (5), alone[3]);
            EXPECT_EQ (out.strip (7), alone[4]);
        }
    }
}

TEST (DrumKit, EveryBlockSizeGivesTheSameSamples)
{
    struct Hit
    {
        int at;
        float level, tuning, decay;
    };
    const Hit hits[] = { { 0, 1.0f, 0.0f, 0.5f }, { 700, 0.6f, -5.0f, 0.1f }, { 1500, 0.9f, 7.0f, 0.02f },
                         { 2300, 0.8f, 2.0f, 0.9f }, { 9000, 0.4f, -12.0f, 0.3f } };
    constexpr int numSamples = 30000;

    const auto play = [&] (int blockSize)
    {
        DrumKit kit;
        kit.prepare (44100.0, 512);
        KitTracks out (numSamples, 0.0f);
        int from = 0;
        for (size_t h = 0; h <= std::size (hits); ++h)
        {
            const auto until = h < std::size (hits) ? hits[h].at : numSamples;
            for (; from < until; from += std::min (blockSize, until - from))
                out.render (kit, from, std::min (blockSize, until - from));
            if (h < std::size (hits))
                for (int i = 0; i < numDrumInstruments; ++i)
                    kit.trigger (static_cast<DrumInstrument> (i), hits[h].level, hits[h].tuning, hits[h].decay);
        }
        return out;
    };

    const auto sampleBySample = play (1);
    for (const int blockSize : { 37, 64, 200, 512 })
    {
        const auto blockwise = play (blockSize);
        for (int strip = 2; strip <= 8; ++strip)
            EXPECT_EQ (blockwise.strip (strip), sampleBySample.strip (strip)) << "blocks of " << blockSize << ", strip " << strip;
    }
}

TEST (DrumKit, IgnoresTriggersOutsideTheSixteenInstruments)
{
    DrumKit kit;
    kit.prepare (44100.0, 512);

    for (int value : { -1, 16, 17, 1000, -2147483647 - 1 })
        kit.trigger (static_cast<DrumInstrument> (value), 1.0f, 0.0f, 0.5f);

    KitTracks out (2000, 0.0f);
    out.renderAll (kit, 512);

    for (int strip = 2; strip <= 8; ++strip)
        EXPECT_EQ (out.strip (strip), std::vector<float> (2000, 0.0f)) << "strip " << strip;
}

TEST (DrumKit, ClosedHatChokesTheOpenHatButNotTheOtherWayRound)
{
    // The HATS strip is compared with two lone hats: the open one choked right after the closed hit, or not.
    struct Case
    {
        const char* what;
        DrumInstrument first, second;
        bool openChoked;
    };

    const Case cases[] = {
        { "closed hat over a ringing open hat", DrumInstrument::OpenHat, DrumInstrument::ClosedHat, true },
        { "open hat over a ringing closed hat", DrumInstrument::ClosedHat, DrumInstrument::OpenHat, false },
    };

    constexpr int before = 1000, after = 4000;

    for (const auto& c : cases)
    {
        DrumKit kit;
        kit.prepare (44100.0, 512);
        KitTracks out (before + after, 0.0f);
        kit.trigger (c.first, 1.0f, 0.0f, 1.0f);
        out.render (kit, 0, before);
        kit.trigger (c.second, 1.0f, 0.0f, 1.0f);
        out.render (kit, before, after);

        HiHatVoice open (true), closed (false);
        open.prepare (44100.0, 512);
        closed.prepare (44100.0, 512);
        auto& first = c.first == DrumInstrument::OpenHat ? open : closed;
        auto& second = c.first == DrumInstrument::OpenHat ? closed : open;
        std::vector<float> expected;

        hit (first, 1.0f, 0.0f, 1.0f);
        for (int i = 0; i < before; ++i)
            expected.push_back (open.process() + closed.process());

        hit (second, 1.0f, 0.0f, 1.0f);
        if (c.openChoked)
            open.choke();

        for (int i = 0; i < after; ++i)
            expected.push_back (open.process() + closed.process());

        EXPECT_EQ (out.strip (4), expected) << c.what;
    }
}

TEST (DrumKit, ResetAndPrepareSilenceEveryVoice)
{
    for (bool usePrepare : { false, true })
    {
        DrumKit kit;
        kit.prepare (44100.0, 512);

        for (int i = 0; i < numDrumInstruments; ++i)
            kit.trigger (static_cast<DrumInstrument> (i), 1.0f, 0.0f, 1.0f);

        KitTracks sounding (500, 0.0f);
        sounding.renderAll (kit, 512);

        if (usePrepare)
            kit.prepare (96000.0, 64);
        else
            kit.reset();

        KitTracks out (2000, 0.0f);
        out.renderAll (kit, 512);

        for (int strip = 2; strip <= 8; ++strip)
        {
            EXPECT_NE (sounding.strip (strip), std::vector<float> (500, 0.0f)) << "strip " << strip << " should have sounded";
            EXPECT_EQ (out.strip (strip), std::vector<float> (2000, 0.0f)) << "strip " << strip << (usePrepare ? " after prepare" : " after reset");
        }
    }
}

TEST (DrumKit, AVoicesOwnSettingsAddToEveryHit)
{
    // Each hit is compared with a lone voice given the sums the kit must form: the step's tuning plus the voice's,
    // the step's decay moved by the voice's distance from 0.5, the voice's gain as its level, and its tone.
    const DrumKit::VoiceSettings own { .tune = 5.0f, .decay = 0.8f, .gain = 0.5f, .tone = 0.2f };
    constexpr int numSamples = 6000;

    for (int i = 0; i < numDrumInstruments; ++i)
    {
        const auto instrument = static_cast<DrumInstrument> (i);
        SCOPED_TRACE (allDrumVoices()[(size_t) i].name);

        DrumKit kit;
        kit.prepare (48000.0, 256);
        kit.setVoiceSettings (instrument, own);
        EXPECT_EQ (kit.getVoiceSettings (instrument).tune, 5.0f);
        kit.trigger (instrument, 0.8f, 3.0f, 0.3f);
        EXPECT_TRUE (kit.isSounding (instrument));
        KitTracks out (numSamples, 0.0f);
        out.renderAll (kit, 256);

        auto reference = referenceVoice (instrument);
        reference->prepare (48000.0, 256);
        reference->setLevel (0.5f);
        reference->setTone (0.2f);
        hit (*reference, 0.8f, 3.0f + 5.0f, 0.3f + (0.8f - 0.5f));
        const auto expected = renderVoice (*reference, numSamples);

        std::vector<float> sum (numSamples, 0.0f);
        for (int strip = 2; strip <= 8; ++strip)
            for (size_t n = 0; n < sum.size(); ++n)
                sum[n] += out.strip (strip)[n];
        EXPECT_EQ (sum, expected);
    }
}

TEST (DrumKit, SettingsOfOneVoiceLeaveTheOthersAlone)
{
    DrumKit kit, plain;
    for (auto* k : { &kit, &plain })
        k->prepare (44100.0, 512);
    kit.setVoiceSettings (DrumInstrument::Snare, { .tune = -7.0f, .decay = 0.1f, .gain = 0.0f, .tone = 1.0f });
    kit.setVoiceSettings (static_cast<DrumInstrument> (16), { .tune = 9.0f }); // outside the kit: ignored

    KitTracks out (3000, 0.0f), expected (3000, 0.0f);
    for (int i = 0; i < numDrumInstruments; ++i)
        if (i != (int) DrumInstrument::Snare)
        {
            kit.trigger (static_cast<DrumInstrument> (i), 0.9f, 0.0f, 0.5f);
            plain.trigger (static_cast<DrumInstrument> (i), 0.9f, 0.0f, 0.5f);
        }
    out.renderAll (kit, 512);
    expected.renderAll (plain, 512);

    for (int strip = 2; strip <= 8; ++strip)
        EXPECT_EQ (out.strip (strip), expected.strip (strip)) << "strip " << strip;
}

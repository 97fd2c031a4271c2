#include "engine/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int lookahead = 73; // the limiter's delay at 44100 Hz

// A strip at full gain unless told otherwise.
Mixer::StripSettings strip (float gain = 1.0f, float pan = 0.0f, float reverbSend = 0.0f, float delaySend = 0.0f)
{
    return { .gain = gain, .pan = pan, .reverbSend = reverbSend, .delaySend = delaySend };
}

// Mixes the tracks (one vector per strip, empty for none) in sub-blocks of the given lengths, cycling.
juce::AudioBuffer<float> mix (Mixer& mixer, const std::vector<std::vector<float>>& tracks, int numSamples,
                              const std::vector<int>& subBlocks = { 512 })
{
    juce::AudioBuffer<float> output (2, numSamples);
    output.clear();

    for (int start = 0, n = 0; start < numSamples; ++n)
    {
        const auto len = std::min (subBlocks[(size_t) n % subBlocks.size()], numSamples - start);

        Mixer::Tracks sub;
        for (size_t j = 0; j < tracks.size(); ++j)
            if (static_cast<int> (tracks[j].size()) > start)
            {
                sub.buffers[j] = tracks[j].data() + start;
                sub.lengths[j] = std::min (len, static_cast<int> (tracks[j].size()) - start);
            }

        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, len);
        mixer.process (sub, view, len);
        start += len;
    }
    return output;
}

std::vector<float> constant (float value, int numSamples = 4096)
{
    return std::vector<float> ((size_t) numSamples, value);
}
} // namespace

TEST (Mixer, PrepareSetsTheMasterCeilingAndFullyWetReturns)
{
    Mixer mixer;
    mixer.prepare (48000.0, 256);

    EXPECT_NEAR (mixer.getLimiter().getThreshold(), 0.966050863f, 1.0e-7f) << "-0.3 dBFS";
    EXPECT_EQ (mixer.getLimiterLookahead(), 79);
    EXPECT_EQ (mixer.getReverb().getParameters().wetLevel, 1.0f);
    EXPECT_EQ (mixer.getReverb().getParameters().dryLevel, 0.0f);
    EXPECT_EQ (mixer.getDelay().getMix(), 1.0f);
}

TEST (Mixer, PanIsConstantPower)
{
    struct Case
    {
        float pan;
        float left, right; // of a 0.5 signal
    };

    const Case cases[] = {
        { -1.0f, 0.5f, 0.0f },
        { 0.0f, 0.5f * 0.70710677f, 0.5f * 0.70710677f },
        { 0.5f, 0.5f * 0.38268343f, 0.5f * 0.92387953f }, // cos and sin of 3 pi / 8
        { 1.0f, 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        Mixer mixer;
        Mixer::Settings settings;
        settings.strips[0] = strip (1.0f, c.pan);
        mixer.setSettings (settings);
        mixer.prepare (44100.0, 512);

        const auto out = mix (mixer, { constant (0.5f) }, 1024);

        EXPECT_NEAR (out.getSample (0, lookahead + 100), c.left, 1.0e-6f) << "pan " << c.pan;
        EXPECT_NEAR (out.getSample (1, lookahead + 100), c.right, 1.0e-6f) << "pan " << c.pan;
    }
}

TEST (Mixer, SoloAndMuteDecideWhoIsHeardAndWhoFeedsTheSends)
{
    // Strips 1..3 carry 0.01, 0.02 and 0.04, panned hard left, each sending fully into a 1 ms delay.
    // The right channel then holds only the delay return (the send sum), the left holds dry + return.
    struct Case
    {
        bool mute[3];
        bool solo[3];
        float audible; // sum of the audible strips
        const char* what;
    };

    const Case cases[] = {
        { { false, false, false }, { false, false, false }, 0.07f, "all heard" },
        { { false, true, false }, { false, false, false }, 0.05f, "muting strip 2 silences it and its send" },
        { { false, false, false }, { true, false, false }, 0.01f, "soloing strip 1 silences the others" },
        { { false, false, false }, { true, false, true }, 0.05f, "two solos are both heard" },
        { { false, true, false }, { false, true, false }, 0.0f, "soloed and muted is silent, and silences the rest" },
        { { true, false, false }, { true, false, true }, 0.04f, "a muted solo is silent beside a plain solo" },
    };

    for (const auto& c : cases)
    {
        Mixer::Settings settings;
        for (size_t j = 0; j < 3; ++j)
        {
            settings.strips[j] = strip (1.0f, -1.0f, 0.0f, 1.0f);
            settings.strips[j].mute = c.mute[j];
            settings.strips[j].solo = c.solo[j];
        }
        settings.delayTime = 0.001f;
        settings.delayFeedback = 0.0f;

        Mixer mixer;
        mixer.setSettings (settings);
        mixer.prepare (44100.0, 512);

        const auto out = mix (mixer, { constant (0.01f), constant (0.02f), constant (0.04f) }, 1024);
        const auto at = lookahead + 200;

        EXPECT_NEAR (out.getSample (1, at), c.audible, 1.0e-6f) << c.what << ": delay send";
        EXPECT_NEAR (out.getSample (0, at) - out.getSample (1, at), c.audible, 1.0e-6f) << c.what << ": dry";
    }
}

TEST (Mixer, PrepareSnapsSmoothersSoNoFadeIsHeard)
{
    Mixer::Settings settings;
    settings.strips[0] = strip (0.8f, -1.0f);
    settings.masterGain = 0.5f;

    // At construction the strip's gain is 0 and the master 1; prepare jumps both to their targets.
    Mixer mixer;
    mixer.setSettings (settings);
    mixer.prepare (44100.0, 512);
    const auto out = mix (mixer, { constant (0.5f) }, 512);

    EXPECT_FLOAT_EQ (out.getSample (0, lookahead), 0.5f * 0.8f * 0.5f);
}

TEST (Mixer, StripsGlideOverTenMillisecondsAndTheMasterOverTwenty)
{
    struct Case
    {
        bool moveMaster;
        int timeConstant; // samples at 44100 Hz
    };

    const Case cases[] = { { false, 441 }, { true, 882 } };

    for (const auto& c : cases)
    {
        Mixer::Settings settings;
        settings.strips[0] = strip (c.moveMaster ? 1.0f : 0.0f, -1.0f);
        settings.masterGain = c.moveMaster ? 0.0f : 1.0f;

        Mixer mixer;
        mixer.setSettings (settings);
        mixer.prepare (44100.0, 512);

        // The block after prepare asks for a jump from 0 to 1.
        if (c.moveMaster)
            settings.masterGain = 1.0f;
        else
            settings.strips[0].gain = 1.0f;
        mixer.setSettings (settings);

        const auto out = mix (mixer, { constant (0.5f) }, 4096);

        // After one time constant the gain has covered 1 - e^-1 = 63.2 % of the jump.
        const auto reached = out.getSample (0, lookahead + c.timeConstant - 1) / 0.5f;
        EXPECT_NEAR (reached, 1.0f - std::exp (-1.0f), 2.0e-3f) << (c.moveMaster ? "master" : "strip");
        EXPECT_LT (out.getSample (0, lookahead) / 0.5f, 0.01f) << "the jump is not heard at once";
    }
}

TEST (Mixer, WithAllStripsSilentOnlyTheEffectTailsRemain)
{
    // A 0.5 impulse on strip 1, hard left, sent to both effects; the master at 0.5. After the first
    // sub-block no track is set at all.
    Mixer::Settings settings;
    settings.strips[0] = strip (1.0f, -1.0f, 1.0f, 1.0f);
    settings.masterGain = 0.5f;
    settings.delayFeedback = 0.0f;

    Mixer mixer;
    mixer.setSettings (settings);
    mixer.prepare (44100.0, 512);

    std::vector<float> impulse (512, 0.0f);
    impulse[0] = 0.5f;
    const auto out = mix (mixer, { impulse }, 20000);

    // The same send signal through a reverb of its own gives the expected tail.
    Reverb reference;
    reference.setMix (1.0f);
    reference.prepare (44100.0, 512);
    juce::AudioBuffer<float> tail (2, 20000 - lookahead);
    tail.clear();
    tail.setSample (0, 0, 0.5f);
    tail.setSample (1, 0, 0.5f);
    reference.process (tail);

    const int echo = 16537; // the default 0.375 s delay
    for (int i = 1; i < tail.getNumSamples(); ++i)
    {
        const auto fromDelay = i == echo ? 0.5f : 0.0f;
        const auto expected = 0.5f * (tail.getSample (1, i) + fromDelay);
        ASSERT_FLOAT_EQ (out.getSample (1, lookahead + i), expected) << "right channel, " << i << " samples on";
    }
    EXPECT_FLOAT_EQ (out.getSample (0, lookahead), 0.25f) << "the dry impulse, left only";
    EXPECT_GT (tail.getMagnitude (1, 1, 10000), 0.0f) << "the reference has a tail to compare";
}

TEST (Mixer, SubBlockLengthDoesNotChangeTheMix)
{
    // Noise on two strips with moving targets, into short echoes and the reverb.
    juce::Random random (7);
    std::vector<float> noise (6000), other (6000);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        noise[i] = random.nextFloat() - 0.5f;
        other[i] = random.nextFloat() - 0.5f;
    }

    auto makeMixer = []
    {
        Mixer::Settings settings;
        settings.strips[0] = strip (0.5f, -0.3f, 0.4f, 0.6f);
        settings.strips[1] = strip (1.0f, 0.7f, 0.2f, 0.1f);
        settings.delayTime = 0.003f;
        settings.delayFeedback = 0.6f;

        auto mixer = std::make_unique<Mixer>();
        mixer->setSettings (settings);
        mixer->prepare (44100.0, 512);
        settings.strips[1].gain = 0.2f;
        mixer->setSettings (settings);
        return mixer;
    };

    auto whole = makeMixer();
    auto pieces = makeMixer();

    const auto expected = mix (*whole, { noise, other }, 6000);
    const auto seen = mix (*pieces, { noise, other }, 6000, { 100, 512, 37, 300, 1 });

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 6000; ++i)
            ASSERT_EQ (seen.getSample (channel, i), expected.getSample (channel, i)) << "channel " << channel << ", " << i;
}

TEST (Mixer, UnsetAndShortTracksCountAsSilence)
{
    Mixer::Settings settings;
    settings.strips[0] = strip (1.0f, -1.0f);
    settings.strips[7] = strip (1.0f, 1.0f);

    Mixer mixer;
    mixer.setSettings (settings);
    mixer.prepare (44100.0, 512);

    const auto track = constant (0.5f, 512);
    Mixer::Tracks tracks;
    tracks.buffers[0] = track.data();
    tracks.lengths[0] = 10; // only 10 valid samples
    tracks.buffers[7] = nullptr;
    tracks.lengths[7] = 512;

    juce::AudioBuffer<float> out (2, 512);
    mixer.process (tracks, out, 512);

    EXPECT_EQ (out.getSample (0, lookahead + 9), 0.5f);
    EXPECT_EQ (out.getSample (0, lookahead + 10), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 0, 512), 0.0f) << "a null track is silence";
}

TEST (Mixer, EveryStripAtFullTiltStaysUnderTheCeiling)
{
    Mixer::Settings settings;
    settings.strips.fill (strip (2.0f, 0.0f, 1.0f, 1.0f));
    settings.delayFeedback = 0.95f;
    settings.delayTime = 0.01f;

    Mixer mixer;
    mixer.setSettings (settings);
    mixer.prepare (44100.0, 512);

    std::vector<std::vector<float>> tracks;
    for (int j = 0; j < Mixer::numStrips; ++j)
    {
        std::vector<float> square (44100);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i / (50 + 10 * (size_t) j)) % 2 == 0 ? 1.0f : -1.0f;
        tracks.push_back (std::move (square));
    }

    const auto out = mix (mixer, tracks, 44100);

    const auto ceiling = mixer.getLimiter().getThreshold();
    EXPECT_LE (out.getMagnitude (0, 44100), ceiling);
    EXPECT_GT (out.getMagnitude (0, 44100), 0.9f * ceiling) << "limited, not silenced";
}

TEST (Mixer, FadingAStripOrTheMasterToZeroEndsInExactSilence)
{
    // The audio thread flushes denormals to zero. A glide towards 0 then stops at about 2.6e-36, where the step
    // (distance x coefficient) is flushed away, unless the smoother lands on its target: a strip pulled down to
    // -60 dB would leak for ever and keep the reverb from ever falling silent.
    juce::ScopedNoDenormals noDenormals;

    struct Case { const char* what; bool master; };
    for (const auto& c : { Case { "strip", false }, Case { "master", true } })
    {
        Mixer::Settings settings;
        settings.strips[1] = strip();

        Mixer mixer;
        mixer.setSettings (settings);
        mixer.prepare (44100.0, 512);

        if (c.master)
            settings.masterGain = 0.0f;
        else
            settings.strips[1].gain = 0.0f;
        mixer.setSettings (settings);

        // Three seconds of a full-scale track: the glide has long gone below anything a float can step.
        const auto out = mix (mixer, { {}, constant (1.0f, 3 * 44100) }, 3 * 44100);

        EXPECT_EQ ((c.master ? mixer.getMaster() : mixer.getStrip (1).gain).current, 0.0f) << c.what;
        EXPECT_EQ (out.getSample (0, 3 * 44100 - 1), 0.0f) << c.what;
    }
}

namespace
{
// The mix written out plainly, sample by sample and strip by strip, with effects of its own: what Mixer::process
// must reproduce to the bit however it skips silent strips and settled settings.
struct PlainMixer
{
    std::array<MixerStrip, Mixer::numStrips> strips {};
    Reverb reverb;
    Delay delay;
    MasterGlue glue;
    Limiter limiter;
    OnePoleSmoother master;

    explicit PlainMixer (const Mixer& model)
        : master (model.getMaster())
    {
        for (size_t j = 0; j < strips.size(); ++j)
            strips[j] = model.getStrip ((int) j);

        reverb.setMix (1.0f);
        delay.setMix (1.0f);
        reverb.prepare (44100.0, 512);
        delay.prepare (44100.0, 512);
        delay.setDelayTime (model.getDelay().getDelayTime());
        glue.prepare (44100.0, 512);
        limiter.prepare (44100.0, 512);
        limiter.setThreshold (model.getLimiter().getThreshold());
    }

    void process (const std::vector<const float*>& tracks, const std::vector<int>& lengths, float* left, float* right, int n)
    {
        const auto anySolo = std::any_of (strips.begin(), strips.end(), [] (const MixerStrip& s) { return s.solo; });
        juce::AudioBuffer<float> reverbBus (2, n), delayBus (2, n);

        for (int i = 0; i < n; ++i)
        {
            float l = 0.0f, r = 0.0f, reverbSum = 0.0f, delaySum = 0.0f;
            for (size_t j = 0; j < strips.size(); ++j)
            {
                auto& s = strips[j];
                const auto x = tracks[j] != nullptr && i < lengths[j] ? tracks[j][i] : 0.0f;
                const auto audible = anySolo ? (s.solo && ! s.mute) : ! s.mute;
                const auto gain = s.gain.step();
                const auto pan = s.pan.step();
                const auto reverbSend = s.reverbSend.step();
                const auto delaySend = s.delaySend.step();
                const auto v = audible ? gain * x : 0.0f;
                const auto theta = (pan + 1.0f) * 0.25f * 3.1415927f;
                l += std::cos (theta) * v;
                r += std::sin (theta) * v;
                reverbSum += reverbSend * v;
                delaySum += delaySend * v;
            }
            left[i] = l;
            right[i] = r;
            for (int c = 0; c < 2; ++c)
            {
                reverbBus.setSample (c, i, reverbSum);
                delayBus.setSample (c, i, delaySum);
            }
        }

        reverb.process (reverbBus);
        delay.process (delayBus);

        for (int i = 0; i < n; ++i)
        {
            left[i] += reverbBus.getSample (0, i);
            left[i] += delayBus.getSample (0, i);
            right[i] += reverbBus.getSample (1, i);
            right[i] += delayBus.getSample (1, i);
            const auto gain = master.step();
            left[i] *= gain;
            right[i] *= gain;
        }

        float* channels[] = { left, right };
        juce::AudioBuffer<float> view (channels, 2, n);
        glue.process (view);
        limiter.process (view);
    }
};
} // namespace

TEST (Mixer, MatchesThePlainSampleBySampleMixToTheBit)
{
    // Blocks of changing length in which strips go silent, start and stop gliding, jump pan, mute and solo,
    // and tracks hold signed zeros, short lengths or nothing at all.
    Mixer::Settings settings;
    for (size_t j = 0; j < Mixer::numStrips; ++j)
        settings.strips[j] = strip (0.25f * (float) j, 0.3f * (float) ((int) j - 4) / 4.0f, 0.1f * (float) j,
                                    j % 2 == 0 ? 0.3f : 0.0f);
    settings.masterGain = 0.8f;
    settings.delayTime = 0.004f;

    Mixer mixer;
    mixer.setSettings (settings);
    mixer.prepare (44100.0, 512);
    PlainMixer plain (mixer);

    juce::Random random (11);
    std::vector<std::vector<float>> tracks (Mixer::numStrips, std::vector<float> (512));
    juce::AudioBuffer<float> out (2, 512), expected (2, 512);
    const int lengths[] = { 512, 100, 1, 333, 64, 512, 7, 250 };

    for (int block = 0; block < 160; ++block)
    {
        const int n = lengths[block % 8];
        SCOPED_TRACE ("block " + std::to_string (block) + " of " + std::to_string (n) + " samples");

        // Every few blocks something moves, on the model and the mixer alike.
        if (block % 5 == 2)
        {
            const auto j = (size_t) random.nextInt (Mixer::numStrips);
            const float values[] = { 0.0f, -0.0f, 0.5f, 1.0f, 2.0f };
            auto& setting = settings.strips[j];
            auto& model = plain.strips[j];
            switch (random.nextInt (6))
            {
                case 0: setting.gain = model.gain.target = values[random.nextInt (5)]; break;
                case 1: setting.pan = model.pan.target = random.nextFloat() * 2.0f - 1.0f; break;
                case 2: setting.reverbSend = model.reverbSend.target = random.nextFloat(); break;
                case 3: setting.delaySend = model.delaySend.target = values[random.nextInt (3)]; break;
                case 4: setting.mute = model.mute = ! setting.mute; break;
                default: setting.solo = model.solo = ! setting.solo; break;
            }
            if (block % 20 == 7)
                settings.masterGain = plain.master.target = random.nextFloat();
            mixer.setSettings (settings);
        }

        Mixer::Tracks sub;
        std::vector<const float*> pointers;
        std::vector<int> trackLengths;
        for (size_t j = 0; j < tracks.size(); ++j)
        {
            // Strips take turns at being silent, signed-zero silent, short and unset.
            const auto kind = (block / 3 + (int) j) % 6;
            for (auto& sample : tracks[j])
                sample = kind == 0 ? 0.0f : kind == 1 ? -0.0f : random.nextFloat() - 0.5f;
            pointers.push_back (kind == 2 ? nullptr : tracks[j].data());
            trackLengths.push_back (kind == 3 ? n / 2 : n);
            sub.buffers[j] = pointers.back();
            sub.lengths[j] = trackLengths.back();
        }

        mixer.process (sub, out, n);
        plain.process (pointers, trackLengths, expected.getWritePointer (0), expected.getWritePointer (1), n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (std::bit_cast<uint32_t> (out.getSample (c, i)), std::bit_cast<uint32_t> (expected.getSample (c, i)))
                    << "channel " << c << ", sample " << i << ": " << out.getSample (c, i) << " instead of "
                    << expected.getSample (c, i);
    }
}

TEST (Mixer, SilenceAfterTheTailsIsPassedOverAndSoundComesBackAsThePlainMixPlaysIt)
{
    // Bursts of noise into both effects, each followed by seconds of nothing: the tails ring out, the effects come
    // to rest and the silence is skipped, and the next burst must still come out to the bit as the plain mix plays it.
    // Denormals are flushed, as on the audio thread, so the tails can end.
    juce::ScopedNoDenormals noDenormals;
    Mixer::Settings settings;
    settings.strips[2] = strip (1.0f, 0.4f, 0.8f, 0.5f);
    settings.strips[5] = strip (0.5f, -0.7f, 0.3f, 0.9f);
    settings.masterGain = 0.7f;
    settings.delayTime = 0.01f; // short echoes, which die out within the gaps

    Mixer mixer;
    mixer.setSettings (settings);
    mixer.prepare (44100.0, 512);
    PlainMixer plain (mixer);

    juce::Random random (5);
    std::vector<float> noise (512);
    juce::AudioBuffer<float> out (2, 512), expected (2, 512);
    const int lengths[] = { 512, 300, 64, 1 };
    int silentBlocks = 0;

    for (int block = 0, at = 0; at < 3 * 400000; ++block)
    {
        const int n = lengths[block % 4];
        const auto burst = at % 400000 < 2000;
        at += n;

        for (auto& sample : noise)
            sample = random.nextFloat() - 0.5f;

        std::vector<const float*> pointers (Mixer::numStrips, nullptr);
        std::vector<int> trackLengths (Mixer::numStrips, n);
        Mixer::Tracks tracks;
        if (burst)
            pointers[2] = pointers[5] = tracks.buffers[2] = tracks.buffers[5] = noise.data();
        tracks.lengths.fill (n);

        const auto silent = mixer.process (tracks, out, n);
        plain.process (pointers, trackLengths, expected.getWritePointer (0), expected.getWritePointer (1), n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (std::bit_cast<uint32_t> (out.getSample (c, i)), std::bit_cast<uint32_t> (expected.getSample (c, i)))
                    << "block " << block << ", channel " << c << ", sample " << i;
                if (silent)
                {
                    ASSERT_EQ (std::bit_cast<uint32_t> (out.getSample (c, i)), 0u) << "silence is +0";
                }
            }

        silentBlocks += silent ? 1 : 0;
    }

    EXPECT_GT (silentBlocks, 1000) << "the silence between the bursts is passed over";
}

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

// Everything a host, a controller and the editor can throw at the instrument, at random but repeatably: automation
// of every parameter, MIDI on every channel, a host transport that plays, stops, jumps and changes tempo, previews,
// INIT and state loads between blocks, blocks of every size including none and more than prepared. Whatever happens,
// no sample may leave the +-1 range or stop being a number, and once everything is told to stop the output must come
// back to exact silence and the instrument must still play.
namespace
{
// ONDREL_SOAK_SCALE shortens (or lengthens) the run; the sanitizer builds use a fraction of it.
double soakScale()
{
    if (const auto* text = std::getenv ("ONDREL_SOAK_SCALE"))
        return std::clamp (std::atof (text), 0.001, 100.0);
    return 1.0;
}

// ONDREL_SOAK_SEED plays another random run than the usual one, to explore.
juce::int64 soakSeed (double sampleRate)
{
    const auto* text = std::getenv ("ONDREL_SOAK_SEED");
    return (juce::int64) sampleRate * 7919 + (text != nullptr ? std::atoll (text) : 0);
}

// A host transport the test moves around freely between blocks.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        return info;
    }

    bool present = false;
    PositionInfo info;
};

class SoakRun
{
public:
    SoakRun (double rate, juce::int64 seed) : sampleRate (rate), random (seed)
    {
        processor.setPlayHead (&playHead);
        prepare (512);
        savedStates.push_back (currentState());
    }

    ~SoakRun() { processor.releaseResources(); }

    // Random blocks until about the given amount of audio has been rendered.
    void play (double seconds)
    {
        const auto budget = (juce::int64) (seconds * sampleRate);
        while (samplesRendered < budget && ! ::testing::Test::HasFailure())
        {
            betweenBlocks();
            renderBlock (randomBlockSize(), true);
        }
    }

    // Stops everything that plays: the sequencer, the host, every MIDI note. The delay and reverb loops are opened
    // so that their tails end within seconds instead of minutes.
    void tellEverythingToStop()
    {
        setParameter (processor.parameterRefs.delayFeedback, 0.0f);
        setParameter (processor.parameterRefs.reverbSize, 0.0f);
        processor.getEngine().getClock().requestStop();
        playHead.present = true;
        playHead.info.setIsPlaying (false);
        for (int channel = 1; channel <= 16; ++channel)
        {
            pendingMidi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
            pendingMidi.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
        }
    }

    // Samples rendered until the output stayed exactly zero, or -1 when it never did within the limit.
    juce::int64 samplesUntilExactSilence (double limitSeconds)
    {
        const auto limit = (juce::int64) (limitSeconds * sampleRate);
        juce::int64 lastSound = 0, rendered = 0;
        while (rendered < limit)
        {
            const auto n = std::min (preparedBlockSize, 512);
            renderBlock (n, false);
            for (int i = 0; i < n; ++i)
                if (output.getSample (0, i) != 0.0f || output.getSample (1, i) != 0.0f)
                    lastSound = rendered + i + 1;
            rendered += n;
            if (rendered - lastSound > (juce::int64) sampleRate) // a whole second of nothing
                return lastSound;
        }
        return -1;
    }

    // Peak of the output over 0.3 s from the message given at the first sample; no release or reset before it, so a
    // state left poisoned by the soak has to show.
    float peakAfter (const juce::MidiMessage& message)
    {
        pendingMidi.addEvent (message, 0);
        float peak = 0.0f;
        for (int block = 0; block < (int) (0.3 * sampleRate) / 512; ++block)
        {
            renderBlock (512, false);
            peak = std::max ({ peak, output.getMagnitude (0, 0, 512), output.getMagnitude (1, 0, 512) });
        }
        return peak;
    }

    void resetToInit() { processor.resetToInit(); }
    void muteSynth() { setParameter (processor.parameterRefs.strips[0].mute, 1.0f); }

    juce::String where()
    {
        auto& engine = processor.getEngine();
        return "at " + juce::String (sampleRate) + " Hz after " + juce::String (samplesRendered) + " samples, block "
               + juce::String (blocksRendered) + (engine.getClock().isPlaying() ? ", sequencer playing" : "")
               + (engine.getSynthVoice().isSounding() ? ", synth sounding" : "");
    }

private:
    void prepare (int maximumBlockSize)
    {
        preparedBlockSize = maximumBlockSize;
        processor.setPlayConfigDetails (0, 2, sampleRate, maximumBlockSize);
        processor.prepareToPlay (sampleRate, maximumBlockSize);
    }

    bool chance (double probability) { return random.nextDouble() < probability; }
    int between (int low, int high) { return low + random.nextInt (high - low + 1); }

    template <typename T>
    T pick (std::initializer_list<T> values)
    {
        return *(values.begin() + random.nextInt ((int) values.size()));
    }

    static void setParameter (juce::RangedAudioParameter& p, float value)
    {
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    juce::MemoryBlock currentState()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    int randomBlockSize()
    {
        switch (random.nextInt (10))
        {
            case 0: return 0;
            case 1: return 1;
            case 2: return 7;
            case 3: return 64;
            case 4: return 512;
            case 5: return random.nextInt (10) == 0 ? 4096 : 64;
            case 6: return preparedBlockSize;
            case 7: return preparedBlockSize + 1;
            case 8: return std::min (2 * preparedBlockSize + 3, 8192);
            default: return between (1, 1500);
        }
    }

    // What the message thread and the host do between two blocks.
    void betweenBlocks()
    {
        if (chance (0.01))
        {
            processor.releaseResources();
            prepare (pick ({ 1, 7, 64, 256, 512, 1000, 4096 }));
        }

        moveParameters();
        moveHost();
        addMidi();

        if (chance (0.03))
            processor.getEngine().triggerDrumPreview (static_cast<DrumInstrument> (between (0, numDrumInstruments - 1)));
        if (chance (0.02))
            chance (0.5) ? processor.getEngine().getClock().requestStart() : processor.getEngine().getClock().requestStop();
        if (chance (0.05))
            editPatterns();
        if (chance (0.005))
            processor.resetToInit();
        if (chance (0.005))
        {
            if (savedStates.size() < 8)
                savedStates.push_back (currentState());
            const auto& blob = savedStates[(size_t) random.nextInt ((int) savedStates.size())];
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        }
    }

    void moveParameters()
    {
        const auto& all = processor.getParameters();
        const int moves = chance (0.02) ? all.size() : (chance (0.3) ? between (1, 5) : 0);
        for (int m = 0; m < moves; ++m)
        {
            auto* p = all[moves == all.size() ? m : random.nextInt (all.size())];
            p->setValueNotifyingHost (chance (0.3) ? (float) random.nextInt (2) : random.nextFloat());
        }
    }

    // The host keeps a mode for a while: absent, stopped, playing on, jumping about, or sending nonsense.
    void moveHost()
    {
        auto& info = playHead.info;
        if (chance (0.02))
        {
            hostMode = random.nextInt (6);
            playHead.present = hostMode != 0;
            info = {};
            info.setBpm (pick ({ 1.0, 60.0, 120.0, 133.0, 999.0, 1.0 + 998.0 * random.nextDouble() }));
            info.setPpqPosition (pick ({ 0.0, -4.0, -0.001, 1.0e6, 64.0 * random.nextDouble() - 16.0 }));
            info.setIsPlaying (hostMode >= 2);
        }

        const auto ppq = info.getPpqPosition().orFallback (0.0);
        const auto bpm = info.getBpm().orFallback (120.0);
        if (hostMode >= 2 && std::isfinite (ppq) && std::isfinite (bpm))
            info.setPpqPosition (ppq + lastBlockSize * bpm / (60.0 * sampleRate)); // plays on

        if (hostMode == 3 && chance (0.2))
            info.setPpqPosition (ppq + (random.nextDouble() - 0.6) * 32.0); // jumps, more often backwards
        if (hostMode == 4 && chance (0.1))
            info.setBpm (1.0 + 998.0 * random.nextDouble());
        if (hostMode == 5 && chance (0.3))
        {
            constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
            constexpr auto inf = std::numeric_limits<double>::infinity();
            if (chance (0.5))
                info.setBpm (pick ({ 0.0, -120.0, nan, inf, 1.0e9 }));
            else
                info.setPpqPosition (pick ({ nan, inf, -inf, -1.0e12, 1.0e15 }));
            if (chance (0.3))
                info.setPpqPosition ({});
            if (chance (0.3))
                info.setBpm ({});
        }
    }

    void addMidi()
    {
        const int events = chance (0.01) ? between (50, 200) : (chance (0.3) ? between (1, 6) : 0);
        for (int e = 0; e < events; ++e)
        {
            const int channel = chance (0.3) ? 10 : between (1, 16);
            const int note = chance (0.5) ? between (35, 75) : between (0, 127);
            juce::MidiMessage message;
            switch (random.nextInt (8))
            {
                case 0:
                case 1: message = juce::MidiMessage::noteOn (channel, note, (juce::uint8) between (1, 127)); break;
                case 2: message = juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0); break;
                case 3: message = juce::MidiMessage::noteOff (channel, note, (juce::uint8) between (0, 127)); break;
                case 4: message = juce::MidiMessage::allNotesOff (channel); break;
                case 5: message = juce::MidiMessage::controllerEvent (channel, between (0, 127), between (0, 127)); break;
                case 6: message = juce::MidiMessage::pitchWheel (channel, between (0, 16383)); break;
                default: message = juce::MidiMessage::channelPressureChange (channel, between (0, 127)); break;
            }
            // Now and then a careless host stamps an event past the end of the block.
            pendingMidi.addEvent (message, chance (0.02) ? between (0, 10000) : between (0, 4096));
        }
    }

    void editPatterns()
    {
        auto& bank = processor.getEngine().getPatternBank();
        if (chance (0.1))
        {
            std::vector<int> chain ((size_t) between (0, 20));
            for (auto& entry : chain)
                entry = between (0, 3);
            bank.setChain (chain);
        }

        for (int e = 0; e < 16; ++e)
        {
            const auto number = (size_t) (chance (0.7) ? 0 : between (0, 63));
            auto& synth = bank.synthPatterns[number];
            auto& step = synth.steps[(size_t) between (0, 15)];
            step.note = between (0, 127);
            step.gate = chance (0.6);
            step.accent = chance (0.3);
            step.slide = chance (0.3);
            if (chance (0.1))
                synth.length = between (1, 16);
            if (chance (0.1))
                synth.transpose = between (-24, 24);

            auto& drums = bank.drumPatterns[number];
            auto& hit = drums.steps[(size_t) between (0, 10)][(size_t) between (0, 15)];
            hit.active = chance (0.5);
            hit.level = random.nextFloat();
            hit.tuning = 48.0f * random.nextFloat() - 24.0f;
            hit.decay = random.nextFloat();
            if (chance (0.1))
                drums.length = between (1, 16);
        }
    }

    void renderBlock (int numSamples, bool oddShapes)
    {
        // Now and then a host hands over a mono or an empty buffer; there must be silence, not a crash.
        const int channels = oddShapes && chance (0.01) ? random.nextInt (2) : 2;
        output.setSize (channels, numSamples, false, false, true);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.5f, numSamples); // stale garbage

        processor.processBlock (output, pendingMidi);
        pendingMidi.clear();
        lastBlockSize = numSamples;
        samplesRendered += numSamples;
        ++blocksRendered;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto sample = output.getSample (c, i);
                if (! std::isfinite (sample) || std::abs (sample) > 1.0f || (channels < 2 && sample != 0.0f))
                {
                    ADD_FAILURE() << "sample " << i << " of channel " << c << " is " << sample << " " << where();
                    return;
                }
            }
    }

    double sampleRate;
    juce::Random random;
    PreparedProcessor fixture { sampleRate, 512 };
    OndrelProcessor& processor = *fixture.processor;
    HostPlayHead playHead;
    juce::AudioBuffer<float> output { 2, 8192 };
    juce::MidiBuffer pendingMidi;
    std::vector<juce::MemoryBlock> savedStates;
    int preparedBlockSize = 512;
    int hostMode = 0;
    int lastBlockSize = 0;
    juce::int64 samplesRendered = 0;
    int blocksRendered = 0;
};

class Soak : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (Soak, NothingAHostOrPlayerDoesMakesADangerousSoundOrLeavesItStuck)
{
    const auto sampleRate = GetParam();
    SoakRun run (sampleRate, soakSeed (sampleRate));

    // Five minutes of audio at 44100 Hz, the same number of samples at the higher rates: a few seconds of work.
    run.play (300.0 * soakScale() * 44100.0 / std::max (44100.0, sampleRate));
    ASSERT_FALSE (HasFailure());

    // Voices, filters and effect tails that are left alone must die away to exactly nothing, not hang on in tiny
    // values. The longest tail is a held synth note at full sustain with the 4 s release time constant: about
    // 34 s until its envelope falls to 0.0001.
    run.tellEverythingToStop();
    const auto lastSound = run.samplesUntilExactSilence (40.0);
    EXPECT_GE (lastSound, 0) << "still sounding after 39 s " << run.where();

    // And nothing left behind may block the sound: from the INIT sound a synth note and then a kick play out loud.
    run.resetToInit();
    EXPECT_GT (run.peakAfter (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)), 0.05f) << run.where();
    run.muteSynth();
    EXPECT_GT (run.peakAfter (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127)), 0.05f) << run.where();
}

INSTANTIATE_TEST_SUITE_P (SampleRates, Soak, ::testing::Values (22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const auto& test) { return "At" + std::to_string ((int) test.param) + "Hz"; });

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// A prepared processor with helpers to play it block by block and keep what comes out.
struct Rig : PreparedProcessor
{
    explicit Rig (double rate = 44100.0, int block = 512) : PreparedProcessor (rate, block), blockSize (block) {}

    // Renders numSamples in blocks of the prepared size; midi events carry absolute sample positions.
    std::vector<float> play (int numSamples, const juce::MidiBuffer& midi = {}, int channel = 0)
    {
        std::vector<float> out;
        out.reserve ((size_t) numSamples);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = juce::jmin (blockSize, numSamples - start);
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer blockMidi;
            for (const auto m : midi)
                if (m.samplePosition >= played + start && m.samplePosition < played + start + n)
                    blockMidi.addEvent (m.data, m.numBytes, m.samplePosition - played - start);
            processor->processBlock (buffer, blockMidi);
            for (int i = 0; i < n; ++i)
                out.push_back (buffer.getSample (channel, i));
        }
        played += numSamples;
        return out;
    }

    void soloStrip (int strip) { setParameter (params.strips[(size_t) (strip - 1)].solo, 1.0f); }

    int blockSize;
    int played = 0;
};

int firstNonZero (const std::vector<float>& x, int from = 0)
{
    for (size_t i = (size_t) from; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

float peak (const std::vector<float>& x, int from = 0, int to = -1)
{
    float p = 0.0f;
    for (size_t i = (size_t) from; i < (to < 0 ? x.size() : (size_t) to); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

juce::MidiBuffer noteOn (int channel, int note, int velocity, int position)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), position);
    return midi;
}

constexpr int lookahead = 73; // the limiter delays everything by 1.5 ms (less a sample) and 8 samples at 44.1 kHz
} // namespace

TEST (RenderPipeline, DemoKickLandsOnEveryBeatAtTheExactSample)
{
    // 120 BPM at 44.1 kHz: one beat is 22050 samples. A kick rings into the next beat, so each beat's hit is
    // heard alone: the demo's kick row keeps only that beat's step.
    for (int beat = 0; beat < 4; ++beat)
    {
        SCOPED_TRACE (beat);
        Rig rig;
        rig.soloStrip (2);
        auto& kickRow = rig.processor->getEngine().getPatternBank().drumPatterns[0].steps[0];
        for (int step = 0; step < 16; ++step)
        {
            EXPECT_EQ ((bool) kickRow[(size_t) step].active, step % 4 == 0); // the demo kick: every beat
            kickRow[(size_t) step].active = step == beat * 4;
        }

        rig.processor->getEngine().publishPatterns();
        rig.processor->getEngine().getClock().requestStart();
        const auto out = rig.play (4 * 22050);
        const int expected = beat * 22050 + lookahead;
        EXPECT_EQ (firstNonZero (out), expected);
        EXPECT_GT (peak (out, expected, expected + 2000), 0.3f);
    }
}

TEST (RenderPipeline, LongBlocksArePlayedInPreparedSizePieces)
{
    // A 1000-sample block at prepared size 512 is two clock calls: step 0 at sample 0, and the gate end of step 0
    // (2757 samples) is not yet due, so the second call emits nothing and the step stays 0.
    // The kick alone: the synth's accent envelope is re-timed at every host block by design.
    Rig whole (44100.0, 512);
    whole.soloStrip (2);
    whole.processor->getEngine().publishPatterns();
    whole.processor->getEngine().getClock().requestStart();
    juce::AudioBuffer<float> big (2, 1000);
    juce::MidiBuffer none;
    whole.processor->processBlock (big, none);

    Rig pieces (44100.0, 512);
    pieces.soloStrip (2);
    pieces.processor->getEngine().publishPatterns();
    pieces.processor->getEngine().getClock().requestStart();
    const auto first = pieces.play (512);
    const auto second = pieces.play (488);

    for (int i = 0; i < 1000; ++i)
    {
        const float expected = i < 512 ? first[(size_t) i] : second[(size_t) (i - 512)];
        ASSERT_EQ (big.getSample (0, i), expected) << "at sample " << i;
    }
    EXPECT_GT (peak (first), 0.0f);
}

TEST (RenderPipeline, PreviewWhileStoppedSoundsAtTheNextBlockLikeAFullVelocityHit)
{
    Rig preview;
    preview.soloStrip (2);
    preview.processor->getEngine().triggerDrumPreview (DrumInstrument::Kick);
    const auto previewed = preview.play (4096);

    Rig midi;
    midi.soloStrip (2);
    const auto played = midi.play (4096, noteOn (10, 36, 127, 0));

    EXPECT_EQ (firstNonZero (previewed), lookahead);
    EXPECT_EQ (previewed, played);

    // Consumed once: the next block brings no second hit.
    const auto later = preview.play (44100 * 2);
    EXPECT_LT (peak (later, 44100), 0.01f);
}

TEST (RenderPipeline, DrumMidiVelocityScalesTheHitAndOtherChannelsPlayTheSynth)
{
    Rig loud, soft, synth, synthOnKickStrip;
    loud.soloStrip (2);
    soft.soloStrip (2);
    synth.soloStrip (1);
    synthOnKickStrip.soloStrip (2);

    const auto loudKick = loud.play (8192, noteOn (10, 36, 127, 100));
    const auto softKick = soft.play (8192, noteOn (10, 36, 64, 100));
    const auto synthNote = synth.play (8192, noteOn (1, 36, 100, 100));
    const auto nothingOnKick = synthOnKickStrip.play (8192, noteOn (1, 36, 100, 100));

    EXPECT_EQ (firstNonZero (loudKick), 100 + lookahead);
    EXPECT_EQ (firstNonZero (softKick), 100 + lookahead);
    // Velocity 64 is level 64 / 127 = 0.504; the kick's body saturates as tanh (1.5 x level), so its peak falls to
    // tanh (0.756) / tanh (1.5) = 0.705 of the full-velocity hit (both far below the limiter's threshold).
    EXPECT_NEAR (peak (softKick) / peak (loudKick), std::tanh (1.5f * 64.0f / 127.0f) / std::tanh (1.5f), 0.01f);

    EXPECT_GT (peak (synthNote), 0.05f);
    EXPECT_EQ (peak (nothingOnKick), 0.0f);
}

TEST (RenderPipeline, UnmappedDrumNotesNoteOffsAndZeroVelocityAreIgnored)
{
    Rig rig;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (10, 60, (juce::uint8) 100), 10); // no instrument on 60
    midi.addEvent (juce::MidiMessage::noteOff (10, 36), 20);
    midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 0), 30);
    midi.addEvent (juce::MidiMessage::controllerEvent (10, 7, 100), 40);
    EXPECT_EQ (peak (rig.play (8192, midi)), 0.0f);
}

TEST (RenderPipeline, DelayTimeFollowsTheTempo)
{
    struct Case { float bpm; int index; float seconds; };
    for (const auto& c : { Case { 120.0f, 2, 0.375f }, Case { 60.0f, 5, 2.0f }, Case { 200.0f, 0, 0.075f } })
    {
        Rig rig;
        rig.setParameter (rig.params.bpm, c.bpm);
        rig.setParameter (rig.params.delayTime, (float) c.index);
        rig.play (1024); // the delay follows the tempo the clock published for the previous block
        EXPECT_FLOAT_EQ (rig.processor->getEngine().getMixer().getDelay().getDelayTime(), c.seconds)
            << c.bpm << " BPM, index " << c.index;
    }
}

TEST (RenderPipeline, StripVolumeEndsInExactSilenceAndTopsOutAtPlusSixDecibels)
{
    Rig rig;
    rig.setParameter (rig.params.strips[1].volume, -60.0f);
    rig.setParameter (rig.params.strips[2].volume, 6.0f);
    rig.setParameter (rig.params.masterVolume, -60.0f);
    rig.play (64);
    const auto& mixer = rig.processor->getEngine().getMixer();
    EXPECT_EQ (mixer.getStrip (1).gain.target, 0.0f);
    EXPECT_NEAR (mixer.getStrip (2).gain.target, 1.9953f, 1e-4f);
    EXPECT_EQ (mixer.getMaster().target, 0.0f);
}

TEST (RenderPipeline, ReverbSettingsReachTheReverbOnlyWhenTheyChange)
{
    Rig rig;
    rig.setParameter (rig.params.reverbSize, 0.25f);
    rig.setParameter (rig.params.reverbDamp, 0.75f);
    rig.play (64);
    const auto& reverb = rig.processor->getEngine().getMixer().getReverb();
    EXPECT_FLOAT_EQ (reverb.getRoomSize(), 0.25f);
    EXPECT_FLOAT_EQ (reverb.getDamping(), 0.75f);
}

TEST (RenderPipeline, SynthDistortionFollowsItsControl)
{
    struct Case { float amount; float drive; float mix; };
    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.25f, 7.0f, 1.0f }, Case { 1.0f, 25.0f, 1.0f } })
    {
        Rig rig;
        rig.setParameter (rig.params.synthDist, c.amount);
        rig.play (64);
        const auto& distortion = rig.processor->getEngine().getSynthDistortion();
        EXPECT_FLOAT_EQ (distortion.getDrive(), c.drive) << c.amount;
        EXPECT_FLOAT_EQ (distortion.getMix(), c.mix) << c.amount;
    }
}

TEST (RenderPipeline, OutputStaysFiniteAndWithinFullScaleUnderExtremeSettings)
{
    Rig rig (48000.0, 256);
    for (const auto& strip : rig.params.strips)
    {
        rig.setParameter (strip.volume, 6.0f);
        rig.setParameter (strip.reverbSend, 1.0f);
        rig.setParameter (strip.delaySend, 1.0f);
    }
    rig.setParameter (rig.params.masterVolume, 6.0f);
    rig.setParameter (rig.params.delayFeedback, 0.9f);
    rig.setParameter (rig.params.filterResonance, 1.0f);
    rig.setParameter (rig.params.synthDist, 1.0f);
    rig.setParameter (rig.params.filterDrive, 10.0f);

    // Every drum row on every step of the demo pattern.
    auto& pattern = rig.processor->getEngine().getPatternBank().drumPatterns[0];
    for (auto& row : pattern.steps)
        for (auto& step : row)
        {
            step.active = true;
            step.level = 1.0f;
        }
    rig.processor->getEngine().publishPatterns();
    rig.processor->getEngine().getClock().requestStart();

    juce::MidiBuffer midi;
    for (int i = 0; i < 48000 * 4; i += 3000)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (i / 3000) % 40, (juce::uint8) 127), i);

    const auto left = rig.play (48000 * 4, midi, 0);
    float maxAbs = 0.0f;
    for (float x : left)
    {
        ASSERT_TRUE (std::isfinite (x));
        maxAbs = std::max (maxAbs, std::abs (x));
    }
    EXPECT_LE (maxAbs, 1.0f);
    EXPECT_GT (maxAbs, 0.5f); // it really was loud
}

// prepare plays every voice and the mix once to warm them up; none of it may be left for the instrument to play.
TEST (RenderPipeline, PrepareLeavesNothingOfItsWarmUpBehind)
{
    for (const int block : { 1, 64, 512, 4096 })
    {
        SCOPED_TRACE (block);
        Rig rig (48000.0, block);
        const auto& engine = rig.processor->getEngine();

        EXPECT_EQ (engine.getSynthVoice().getLastNote(), -1);
        EXPECT_FALSE (engine.getSynthVoice().isSounding());
        for (int instrument = 0; instrument < numDrumInstruments; ++instrument)
            EXPECT_FALSE (engine.getDrumKit().isSounding (static_cast<DrumInstrument> (instrument)));

        // Stopped with every send up: a tail left in the reverb, the delay or the limiter would sound here.
        for (const auto& strip : rig.params.strips)
        {
            rig.setParameter (strip.reverbSend, 1.0f);
            rig.setParameter (strip.delaySend, 1.0f);
        }
        for (const int channel : { 0, 1 })
            EXPECT_EQ (firstNonZero (rig.play (8192, {}, channel)), -1);
    }
}

TEST (RenderPipeline, AControlMovedAfterBlocksThatFoundEveryControlStillIsHandedOn)
{
    // Blocks whose controls have not moved hand nothing on; the first block after one moves must, whichever it is.
    struct Case
    {
        const char* name;
        std::function<void (Rig&)> move;
        std::function<bool (const AudioEngine&)> arrived;
    };
    const Case cases[] = {
        { "synth cutoff", [] (Rig& r) { r.setParameter (r.params.filterCutoff, 2000.0f); },
          [] (const AudioEngine& e) { return e.getSynthVoice().getCutoffTarget() == 2000.0f; } },
        { "strip 3 volume", [] (Rig& r) { r.setParameter (r.params.strips[2].volume, -60.0f); },
          [] (const AudioEngine& e) { return e.getMixer().getStrip (2).gain.target == 0.0f; } },
        { "drum level", [] (Rig& r) { r.setParameter (r.params.drumVoices[3].level, -60.0f); },
          [] (const AudioEngine& e) { return e.getDrumKit().getVoiceSettings (static_cast<DrumInstrument> (3)).gain == 0.0f; } },
        { "tempo, through the echo's time", [] (Rig& r) { r.setParameter (r.params.bpm, 60.0f); },
          [] (const AudioEngine& e) { return e.getMixer().getDelay().getDelayTime() != 0.375f; } },
        // As host wrappers move a parameter: the value first, then its listeners.
        { "master volume, as a host moves it", [] (Rig& r)
          {
              auto& volume = r.params.masterVolume;
              const auto value = volume.convertTo0to1 (-60.0f);
              static_cast<juce::AudioProcessorParameter&> (volume).setValue (value);
              volume.sendValueChangedMessageToListeners (value);
          },
          [] (const AudioEngine& e) { return e.getMixer().getMaster().target == 0.0f; } },
        { "strip 5 pan, from a state the host hands back", [] (Rig& r)
          {
              PreparedProcessor other (44100.0, 64);
              other.setParameter (other.params.strips[4].pan, -1.0f);
              juce::MemoryBlock state;
              other.processor->getStateInformation (state);
              r.processor->setStateInformation (state.getData(), (int) state.getSize());
          },
          [] (const AudioEngine& e) { return e.getMixer().getStrip (4).pan.target == -1.0f; } },
    };

    for (const auto& c : cases)
    {
        Rig rig (44100.0, 64);
        rig.setParameter (rig.params.bpm, 120.0f);
        rig.play (64 * 4);
        const auto& engine = rig.processor->getEngine();
        ASSERT_FALSE (c.arrived (engine)) << c.name;

        c.move (rig);
        rig.play (64 * 2); // the echo follows the tempo the clock published for the block before
        EXPECT_TRUE (c.arrived (engine)) << c.name;
    }
}

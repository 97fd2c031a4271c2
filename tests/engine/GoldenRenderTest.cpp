// Checksums of a fixed set of renders through the real processBlock. Work that is not meant to change the sound
// (optimisation, tidying) must keep every one of them bit-identical; a change that is meant to change the sound
// updates the checksums in the same commit and says why. They hold for this build (Release, strict IEEE floats,
// never -ffast-math) with the system's maths library and JUCE's reverb; another toolchain may need its own.
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace
{
// FNV-1a (64 bit) over the bytes of every sample as rendered, left then right for each frame. Exact to the bit,
// so a sign of zero or a last-place rounding difference shows.
class SampleHash
{
public:
    void add (float sample) noexcept
    {
        // The float's bits are copied into an integer with memcpy, so they can be read without
        // breaking aliasing rules. This keeps distinctions such as -0.0f (0x80000000) against 0.0f
        // (0x00000000).
        uint32_t bits;
        std::memcpy (&bits, &sample, sizeof (bits));
        // Bytes are taken low to high by shifting, so the hash is the same whatever the host's
        // byte order.
        for (int byte = 0; byte < 4; ++byte)
        {
            // This is FNV-1a order: xor the byte in first, then multiply by the 64-bit FNV prime.
            // Swapping the two lines would give FNV-1 and change every recorded checksum.
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    uint64_t value() const noexcept { return hash; }

private:
    // This is the 64-bit FNV offset basis. A hash fed no samples returns exactly this value.
    uint64_t hash = 0xcbf29ce484222325ull;
};

// A parameter set to a value (in its own units) at the first host block that starts at or after the given time.
struct Automation
{
    // The time is rounded to a sample by atSample. The change lands on the first block whose start
    // position is at or past that sample, so it can arrive up to one block late.
    double seconds;
    // Called with the fixture's params, it picks out the parameter to set.
    ParameterPick parameter;
    // The value is in the parameter's own units (dB, Hz, 0 or 1 for switches), not normalised. The
    // strip test converts it with convertTo0to1 before comparing it with the default.
    float value;
};

struct RenderResult
{
    uint64_t checksum = 0;
    // The largest magnitude across both channels over the whole render, tail included.
    float peak = 0.0f;
    // The played frames plus the tail, which is every frame hashed.
    int64_t frames = 0;
};

struct GoldenRender
{
    double sampleRate = 44100.0;
    int preparedBlockSize = 512;
    std::vector<int> hostBlockSizes; // cycled through; empty plays blocks of the prepared size
    double playedSeconds = 0.0;      // then the sequencer stops and the tail rings out
    // The tail has no notes and no sequencer, so it captures release, reverb and delay ringing
    // out.
    double tailSeconds = 2.0;
    // When true, the engine clock is asked to start before the first block and to stop when the
    // played part ends.
    bool sequencer = true;
    // Runs once on the freshly prepared processor, before the clock is started.
    std::function<void (PreparedProcessor&)> setUp;
    std::vector<Automation> automation;
    std::vector<std::pair<double, juce::MidiMessage>> midi; // seconds, message

    // Each call builds its own processor, so two runs of the same render share no processor state.
    // It plays blocks until played plus tail frames are done, hashing every output sample.
    RenderResult run() const
    {
        PreparedProcessor p (sampleRate, preparedBlockSize);
        if (setUp)
            setUp (p);

        // For example, 0.137 s at 44100 Hz is 6041.7 samples, which rounds to 6042.
        auto atSample = [this] (double seconds) { return (int64_t) std::llround (seconds * sampleRate); };
        const auto played = atSample (playedSeconds);
        const auto total = played + atSample (tailSeconds);

        if (sequencer)
            p.processor->getEngine().getClock().requestStart();

        // This is the backing storage for every block. Any host block size must stay at or below
        // 8192 samples.
        juce::AudioBuffer<float> buffer (2, 8192);
        juce::MidiBuffer blockMidi;
        SampleHash hash;
        RenderResult result;
        size_t nextAutomation = 0, nextBlockSize = 0;
        bool stopped = false;

        for (int64_t position = 0; position < total;)
        {
            // Block sizes are cycled with a counter that never resets. For 256, 100, 1, … the
            // seventh block is 64 and the eighth is 256 again.
            int n = hostBlockSizes.empty() ? preparedBlockSize : hostBlockSizes[nextBlockSize++ % hostBlockSizes.size()];
            // A block is cut short so it never crosses the end of the played part or of the
            // render. For the 44100 Hz demo, 16 s is 705600 samples: 1378 blocks of 512 fill
            // 705536 samples, so block 1379 is 64 samples and the tail starts exactly on a block
            // boundary.
            n = (int) std::min<int64_t> (n, (position < played ? played : total) - position);

            // The loop stops at the first entry not yet due, so the automation list must be in
            // time order. An entry placed after a later one would wait for it.
            for (; nextAutomation < automation.size() && atSample (automation[nextAutomation].seconds) <= position;
                 ++nextAutomation)
                p.setParameter (automation[nextAutomation].parameter (p.params), automation[nextAutomation].value);

            // The clip at the line above makes this first hit land exactly at the played sample.
            // The stopped flag keeps the stop request to a single call.
            if (! stopped && position >= played)
            {
                stopped = true;
                if (sequencer)
                    p.processor->getEngine().getClock().requestStop();
            }

            blockMidi.clear();
            // The whole MIDI list is scanned for every block, so it need not be sorted. Each event
            // goes in once, at its offset within the block that contains it. Events at or after
            // the last frame are never sent.
            for (const auto& [seconds, message] : midi)
                if (const auto at = atSample (seconds); at >= position && at < position + n)
                    blockMidi.addEvent (message, (int) (at - position));

            // This wraps the first n samples of the storage without allocating, so processBlock
            // sees a buffer of exactly n samples.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            p.processor->processBlock (block, blockMidi);

            // Samples are hashed left then right for each frame. Hashing a whole channel at a time
            // would give different checksums for the same audio.
            for (int i = 0; i < n; ++i)
            {
                hash.add (block.getSample (0, i));
                hash.add (block.getSample (1, i));
            }
            result.peak = std::max (result.peak, block.getMagnitude (0, n));
            position += n;
        }

        result.checksum = hash.value();
        result.frames = total;
        return result;
    }
};

// Assumes four beats to a bar: 8 bars at 120 BPM is 16 s, and at 132 BPM it is about 14.55 s.
double barsAt (double bpm, double bars) { return bars * 4.0 * 60.0 / bpm; }

// Uses the processor's default state with the sequencer running and no MIDI or automation. It
// plays 8 bars at 120 BPM, then the 2-second tail.
GoldenRender demo (double sampleRate, int blockSize)
{
    GoldenRender render;
    render.sampleRate = sampleRate;
    render.preparedBlockSize = blockSize;
    render.playedSeconds = barsAt (120.0, 8.0);
    return render;
}

// Synth notes with legato overlaps (slides up, back to a key still held, a velocity-0 note-off) and every drum note
// of the kit on channel 10, while the synth's knobs move; blocks of uneven sizes, some longer than prepared.
GoldenRender midiDriven()
{
    using M = juce::MidiMessage;
    GoldenRender render;
    render.sampleRate = 44100.0;
    render.preparedBlockSize = 256;
    // The sizes include 1 and sizes above the prepared 256 (512 and 700). This checks that odd and
    // oversized host blocks render the same sound.
    render.hostBlockSizes = { 256, 100, 1, 37, 700, 512, 64 };
    render.playedSeconds = 3.0;
    // With the sequencer off, everything heard comes from the MIDI list.
    render.sequencer = false;

    render.midi = {
        { 0.00, M::noteOn (1, 36, (juce::uint8) 90) },   { 0.30, M::noteOn (1, 43, (juce::uint8) 110) },
        { 0.40, M::noteOff (1, 36) },                    { 0.60, M::noteOff (1, 43) },
        { 1.00, M::noteOn (2, 48, (juce::uint8) 127) },  { 1.20, M::noteOn (2, 48, (juce::uint8) 0) },
        { 1.50, M::noteOn (1, 39, (juce::uint8) 127) },  { 1.60, M::noteOn (1, 46, (juce::uint8) 80) },
        { 1.70, M::noteOn (1, 51, (juce::uint8) 100) },  { 1.80, M::noteOff (1, 46) },
        { 1.90, M::noteOff (1, 51) },                    { 2.20, M::noteOff (1, 39) },
        { 2.40, M::noteOn (3, 31, (juce::uint8) 105) },  { 2.55, M::controllerEvent (3, 123, 0) },
        { 2.70, M::noteOn (1, 60, (juce::uint8) 64) },   { 2.95, M::noteOff (1, 60) },
    };

    // There are nineteen notes. Spaced 0.137 s apart, the last one starts at 18 × 0.137 = 2.466 s
    // and ends at 2.516 s, inside the 3 s played part.
    const int drumNotes[] = { 36, 42, 46, 44, 38, 39, 41, 45, 48, 49, 37, 56, 64, 62, 70, 75, 35, 40, 60 };
    double time = 0.0;
    int velocity = 127;
    for (const int note : drumNotes)
    {
        render.midi.push_back ({ time, M::noteOn (10, note, (juce::uint8) velocity) });
        render.midi.push_back ({ time + 0.05, M::noteOff (10, note) });
        time += 0.137;
        // Velocity falls by 13 each note while above 40: 127, 114, 101, 88, 75, 62, 49, 36. After
        // 36 it wraps back to 127.
        velocity = velocity > 40 ? velocity - 13 : 127;
    }
    render.midi.push_back ({ 2.8, M::noteOn (10, 36, (juce::uint8) 0) }); // a note-off in disguise: no kick

    // Entries are in time order, as run() requires.
    render.automation = {
        { 0.5, PARAMETER (oscWaveform), 2.0f }, { 0.5, PARAMETER (oscPulseWidth), 0.3f },
        { 0.8, PARAMETER (filterCutoff), 1200.0f },
        { 1.0, PARAMETER (filterResonance), 0.9f }, { 1.0, PARAMETER (filterEnvMod), 0.8f },
        { 1.2, PARAMETER (filterDrive), 3.0f },
        { 1.4, PARAMETER (envAttack), 0.02f }, { 1.4, PARAMETER (envDecay), 0.8f },
        { 1.4, PARAMETER (envSustain), 0.4f },
        { 1.5, PARAMETER (accentLevel), 0.9f }, { 1.5, PARAMETER (slideTime), 0.12f },
        { 1.6, PARAMETER (envRelease), 0.3f },
        { 2.0, PARAMETER (oscTune), -5.0f }, { 2.1, PARAMETER (oscWaveform), 3.0f },
        { 2.3, PARAMETER (synthDist), 0.6f },
        { 2.4, PARAMETER (oscWaveform), 1.0f },      { 2.6, PARAMETER (filterCutoff), 90.0f },
    };
    return render;
}

// Swing 66 on a fuller drum pattern, with all six settings of every strip moved away from their defaults over the
// render (volume, pan, both sends, solo and mute), and the effects, tempo and master moved too.
GoldenRender swingWithEveryStripMoved()
{
    GoldenRender render;
    render.sampleRate = 44100.0;
    render.preparedBlockSize = 300;
    // This is 8 bars at 132 BPM, the tempo set in setUp, not the 120 BPM the demo uses.
    render.playedSeconds = barsAt (132.0, 8.0);

    render.setUp = [] (PreparedProcessor& p)
    {
        // Set before run() starts the clock, so the first bar already plays at 132 BPM with swing.
        p.setParameter (p.params.bpm, 132.0f);
        p.setParameter (p.params.swing, 66.0f);

        auto& bank = p.processor->getEngine().getPatternBank();
        // The edits go to the first synth and drum patterns. publishPatterns is called once, after
        // every cell is written.
        bank.synthPatterns[0].transpose = 5;

        // row and step index the drum pattern's steps grid. level, tuning and decay overwrite the
        // cell's own values.
        struct Hit { int row, step; float level, tuning, decay; };
        const Hit hits[] = {
            { 1, 12, 0.75f, 2.0f, 0.7f },  { 5, 3, 0.75f, -5.0f, 0.8f }, { 6, 7, 1.0f, 3.0f, 0.5f },
            { 7, 11, 1.0f, 0.0f, 0.2f },   { 8, 0, 0.75f, 0.0f, 1.0f },  { 9, 5, 0.75f, 7.0f, 0.5f },
            { 9, 13, 1.0f, 0.0f, 0.5f },   { 10, 9, 0.75f, -2.0f, 0.3f }, { 3, 14, 1.0f, -3.0f, 0.9f },
        };
        for (const auto& hit : hits)
        {
            auto& cell = bank.drumPatterns[0].steps[(size_t) hit.row][(size_t) hit.step];
            cell.active = true;
            cell.level = hit.level;
            cell.tuning = hit.tuning;
            cell.decay = hit.decay;
        }
        p.processor->getEngine().publishPatterns();
    };

    // Bar times are always worked out at 132 BPM. The bpm change to 100 is the last entry, so no
    // time is measured against the new tempo.
    const auto bar = [] (double bars) { return barsAt (132.0, bars); };
    // Every strip first gets four non-default settings at time 0. Solo and mute are switched on
    // and later off, so all 48 strip parameters leave their default, which the third test checks.
    render.automation = {
        { 0.0, PARAMETER (strips[0].volume), 3.0f }, { 0.0, PARAMETER (strips[1].volume), -6.0f },
        { 0.0, PARAMETER (strips[2].volume), -2.5f }, { 0.0, PARAMETER (strips[3].volume), -9.0f },
        { 0.0, PARAMETER (strips[4].volume), 1.5f }, { 0.0, PARAMETER (strips[5].volume), -4.0f },
        { 0.0, PARAMETER (strips[6].volume), -12.0f }, { 0.0, PARAMETER (strips[7].volume), 4.0f },
        { 0.0, PARAMETER (strips[0].pan), -0.35f }, { 0.0, PARAMETER (strips[1].pan), 0.1f },
        { 0.0, PARAMETER (strips[2].pan), 0.45f }, { 0.0, PARAMETER (strips[3].pan), -0.6f },
        { 0.0, PARAMETER (strips[4].pan), 0.8f }, { 0.0, PARAMETER (strips[5].pan), 0.3f },
        { 0.0, PARAMETER (strips[6].pan), -1.0f }, { 0.0, PARAMETER (strips[7].pan), 1.0f },
        { 0.0, PARAMETER (strips[0].reverbSend), 0.3f }, { 0.0, PARAMETER (strips[1].reverbSend), 0.05f },
        { 0.0, PARAMETER (strips[2].reverbSend), 0.4f }, { 0.0, PARAMETER (strips[3].reverbSend), 0.25f },
        { 0.0, PARAMETER (strips[4].reverbSend), 0.6f }, { 0.0, PARAMETER (strips[5].reverbSend), 0.35f },
        { 0.0, PARAMETER (strips[6].reverbSend), 0.5f }, { 0.0, PARAMETER (strips[7].reverbSend), 0.2f },
        { 0.0, PARAMETER (strips[0].delaySend), 0.45f }, { 0.0, PARAMETER (strips[1].delaySend), 0.1f },
        { 0.0, PARAMETER (strips[2].delaySend), 0.2f }, { 0.0, PARAMETER (strips[3].delaySend), 0.3f },
        { 0.0, PARAMETER (strips[4].delaySend), 0.15f }, { 0.0, PARAMETER (strips[5].delaySend), 0.25f },
        { 0.0, PARAMETER (strips[6].delaySend), 0.35f }, { 0.0, PARAMETER (strips[7].delaySend), 0.4f },
        { bar (1), PARAMETER (strips[0].pan), 0.5f }, { bar (1), PARAMETER (strips[1].pan), -0.5f },
        { bar (1), PARAMETER (synthDist), 0.3f },
        { bar (2), PARAMETER (strips[0].solo), 1.0f }, { bar (2), PARAMETER (strips[1].solo), 1.0f },
        { bar (2), PARAMETER (strips[4].solo), 1.0f },
        { bar (2), PARAMETER (masterVolume), -3.0f },
        { bar (3), PARAMETER (strips[1].mute), 1.0f }, { bar (3), PARAMETER (strips[6].mute), 1.0f },
        { bar (3), PARAMETER (strips[2].solo), 1.0f },
        { bar (3), PARAMETER (delayTime), 4.0f },
        { bar (4), PARAMETER (strips[0].solo), 0.0f }, { bar (4), PARAMETER (strips[1].solo), 0.0f },
        { bar (4), PARAMETER (strips[2].solo), 0.0f },
        { bar (4), PARAMETER (strips[4].solo), 0.0f }, { bar (4), PARAMETER (strips[1].mute), 0.0f },
        { bar (4), PARAMETER (strips[3].solo), 1.0f },
        { bar (4), PARAMETER (strips[5].solo), 1.0f }, { bar (4), PARAMETER (strips[6].solo), 1.0f },
        { bar (4), PARAMETER (strips[7].solo), 1.0f },
        { bar (4), PARAMETER (reverbSize), 0.9f }, { bar (4), PARAMETER (reverbDamp), 0.2f },
        { bar (5), PARAMETER (strips[3].solo), 0.0f }, { bar (5), PARAMETER (strips[5].solo), 0.0f },
        { bar (5), PARAMETER (strips[6].solo), 0.0f },
        { bar (5), PARAMETER (strips[7].solo), 0.0f }, { bar (5), PARAMETER (strips[6].mute), 0.0f },
        { bar (5), PARAMETER (strips[0].mute), 1.0f },
        { bar (5), PARAMETER (strips[2].mute), 1.0f }, { bar (5), PARAMETER (strips[3].mute), 1.0f },
        { bar (5), PARAMETER (delayFeedback), 0.8f },
        { bar (5.5), PARAMETER (strips[4].mute), 1.0f }, { bar (5.5), PARAMETER (strips[5].mute), 1.0f },
        { bar (5.5), PARAMETER (strips[7].mute), 1.0f },
        { bar (6), PARAMETER (strips[0].mute), 0.0f }, { bar (6), PARAMETER (strips[2].mute), 0.0f },
        { bar (6), PARAMETER (strips[3].mute), 0.0f },
        { bar (6), PARAMETER (strips[4].mute), 0.0f }, { bar (6), PARAMETER (strips[5].mute), 0.0f },
        { bar (6), PARAMETER (strips[7].mute), 0.0f },
        { bar (6), PARAMETER (strips[2].volume), -60.0f }, { bar (6), PARAMETER (masterVolume), 2.0f },
        { bar (6.5), PARAMETER (strips[0].volume), 6.0f }, { bar (6.5), PARAMETER (strips[7].pan), -0.25f },
        { bar (7), PARAMETER (strips[2].volume), 0.0f }, { bar (7), PARAMETER (bpm), 100.0f },
    };
    return render;
}

struct GoldenCase
{
    const char* name;
    std::function<GoldenRender()> make;
    uint64_t checksum;
};

// Each value is an exact recorded hash. Any change to a render's set-up, block sizes, MIDI or
// automation changes its checksum.
const GoldenCase goldenCases[] = {
    { "demo, 8 bars, 44100 Hz, 512-sample blocks", [] { return demo (44100.0, 512); }, 0x59b2329389910342ull },
    { "demo, 8 bars, 48000 Hz, 64-sample blocks", [] { return demo (48000.0, 64); }, 0xcff8e2178d67b44bull },
    { "MIDI notes and drums, knobs moving, uneven blocks", midiDriven, 0x37a3d5a26672b3deull },
    { "swing 66, every strip and send moved", swingWithEveryStripMoved, 0x5c0909d92b6aa6f5ull },
};
} // namespace

TEST (GoldenRender, FixedRenderSetIsBitIdentical)
{
    for (const auto& golden : goldenCases)
    {
        SCOPED_TRACE (golden.name);
        const auto result = golden.make().run();

        // A checksum of near-silence would still match while the sound was broken, so a real level
        // is required too.
        EXPECT_GT (result.peak, 0.05f) << "a golden render of silence would guard nothing";
        // The hash is printed in hex to match how it is written in goldenCases, and the frame
        // count and peak are added to help find the cause of a mismatch.
        EXPECT_EQ (result.checksum, golden.checksum)
            << std::hex << std::showbase << "rendered " << result.checksum << ", recorded " << golden.checksum
            << " (" << std::dec << result.frames << " frames, peak " << result.peak << ")";
    }
}

TEST (GoldenRender, RendersAreTheSameEachTime)
{
    // A second processor in the same run must not inherit anything from the first (shared noise, statics).
    for (const auto& golden : { goldenCases[2], goldenCases[3] })
    {
        SCOPED_TRACE (golden.name);
        // Each side calls make() and run() afresh. A difference means state survived from one
        // processor to the next.
        EXPECT_EQ (golden.make().run().checksum, golden.make().run().checksum);
    }
}

TEST (GoldenRender, SwingCaseMovesEveryStripParameterOffItsDefault)
{
    // Guards the golden set itself: each of the 48 strip parameters leaves its default at some point.
    PreparedProcessor p;
    // Parameters are compared by address, so each of the 48 is counted once however often it is
    // moved.
    std::set<juce::RangedAudioParameter*> stripParameters, moved;
    for (const auto& strip : p.params.strips)
        stripParameters.insert ({ &strip.volume, &strip.pan, &strip.mute, &strip.solo, &strip.reverbSend, &strip.delaySend });

    for (const auto& step : swingWithEveryStripMoved().automation)
    {
        auto& parameter = step.parameter (p.params);
        // The value is normalised first, because getDefaultValue is on the 0 to 1 scale. An entry
        // setting exactly the default does not count, and a later return to the default does not
        // remove a parameter already counted.
        if (parameter.convertTo0to1 (step.value) != parameter.getDefaultValue() && stripParameters.count (&parameter) > 0)
            moved.insert (&parameter);
    }
    // This requires eight strips with six parameters each.
    EXPECT_EQ (stripParameters.size(), 48u);
    EXPECT_EQ (moved.size(), 48u);
}

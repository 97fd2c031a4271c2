/*
 * Bounces the processor offline in two steps that must run in order: setUp loads the optional MIDI
 * schedule and preset, applies --bpm, prepares the processor and turns the requested length into
 * playedSamples plus tailSamples, and renderTo then feeds fixed-size blocks through processBlock
 * into a WavOutput. Rendering has two phases: while playing, each block gets its MIDI events; from
 * playedSamples on, the clock is stopped, held notes are released and only the tail is rendered.
 */
#include "OfflineRender.h"

#include "engine/PresetFile.h"

#include <algorithm>
#include <cmath>

OfflineRender::OfflineRender (const RenderOptions& renderOptions)
    : options (renderOptions)
{
}

// releaseResources is only owed once setUp has created the processor; a MIDI file that fails to
// load returns before that.
OfflineRender::~OfflineRender()
{
    if (processor != nullptr)
        processor->releaseResources();
}

bool OfflineRender::setUp()
{
    const auto sampleRate = (double) options.sampleRate;

    if (options.midi != juce::File())
    {
        auto schedule = MidiSchedule::load (options.midi, sampleRate);
        if (! schedule)
        {
            error = "--midi: " + options.midi.getFileName() + " is not a readable Standard MIDI File";
            return false;
        }
        midi = std::move (*schedule);
        hasMidi = true;
    }

    processor = std::make_unique<OndrelProcessor>();
    processor->setNonRealtime (true);
    processor->setPlayConfigDetails (0, 2, sampleRate, options.blockSize);

    if (options.preset != juce::File())
    {
        // The same test the editor's LOAD makes, and the same words when it fails.
        if (! processor->loadStateTree (PresetFile::read (options.preset)))
        {
            error = options.preset.getFileName() + " is not a valid Ondrel preset.";
            return false;
        }
    }

    // setValueNotifyingHost takes a 0..1 value, hence the conversion from BPM; this runs after the
    // preset is loaded, so --bpm overrides the preset's tempo.
    if (options.bpm)
    {
        auto& bpm = processor->parameterRefs.bpm;
        bpm.setValueNotifyingHost (bpm.convertTo0to1 ((float) *options.bpm));
    }

    processor->prepareToPlay (sampleRate, options.blockSize);

    // Bars follow the tempo the sequencer will actually play, after the preset and --bpm.
    const auto tempo = (double) ParameterReferences::valueIn (processor->parameters, processor->parameterRefs.bpm).load();
    // A bar is four beats: 4 bars at 120 BPM and 44100 Hz give 4*4*60/120 = 8 s, which is 352800
    // samples.
    const auto samplesForBars = [&] (int bars) { return (juce::int64) std::llround (bars * 4 * 60.0 / tempo * sampleRate); };

    if (options.bars)
        playedSamples = samplesForBars (*options.bars);
    else if (options.seconds)
        playedSamples = (juce::int64) std::llround (*options.seconds * sampleRate);
    else
    {
        // With no length given, the sequencer's default bars are used, stretched to the MIDI
        // file's end if that is later; with --no-sequencer and no MIDI, or a MIDI file of zero
        // length, the 0 falls back to the default bars so the render still has a length.
        playedSamples = options.sequencer ? samplesForBars (RenderOptions::defaultBars) : 0;
        if (hasMidi)
            playedSamples = std::max (playedSamples, midi.getLengthInSamples());
        if (playedSamples == 0)
            playedSamples = samplesForBars (RenderOptions::defaultBars);
    }

    tailSamples = (juce::int64) std::llround (options.tailSeconds * sampleRate);

    // As the PLAY button does: the clock starts from the top at the first block.
    if (options.sequencer)
        processor->getEngine().getClock().requestStart();

    return true;
}

bool OfflineRender::renderTo (WavOutput& out, const std::function<void (double)>& progress,
                              const std::atomic<bool>& cancelled)
{
    jassert (processor != nullptr);

    const auto blockSize = options.blockSize;
    const auto totalSamples = getTotalSamples();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midiBlock;
    midiBlock.ensureSize (4096);

    bool inTail = false;

    for (juce::int64 position = 0; position < totalSamples;)
    {
        if (cancelled.load())
            return false;

        midiBlock.clear();

        // Runs on the first block at or past playedSamples: stopping the clock and releasing the
        // MIDI file's held notes lets voices decay through the tail instead of sustaining.
        if (! inTail && position >= playedSamples)
        {
            inTail = true;
            if (options.sequencer)
                processor->getEngine().getClock().requestStop();
            midi.releaseHeldNotes (midiBlock, 0);
        }

        // The last played block is cut short so the tail starts exactly at the asked length.
        const auto end = inTail ? totalSamples : playedSamples;
        // With playedSamples 1000 and blockSize 512, the blocks are 512 and 488 samples and the
        // tail starts at 1000; the final tail block is likewise cut at totalSamples.
        const auto numSamples = (int) std::min<juce::int64> (blockSize, end - position);

        if (! inTail)
            midi.addEventsForBlock (position, numSamples, midiBlock);

        // Wraps the preallocated channels at the shorter length, so nothing is allocated per
        // block.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
        processor->processBlock (block, midiBlock);

        // getMagnitude is the largest absolute sample over both channels, so peak ends as the
        // loudest sample of the whole render.
        peak = std::max (peak, block.getMagnitude (0, numSamples));

        // A failed write and a cancellation both return false; the caller tells them apart through
        // the WavOutput's error.
        if (! out.write (block, numSamples))
            return false;

        position += numSamples;

        if (progress)
            progress ((double) position / (double) totalSamples);
    }

    return true;
}

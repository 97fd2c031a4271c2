#include "OfflineRender.h"

#include "ui/PresetFile.h"

#include <algorithm>
#include <cmath>

OfflineRender::OfflineRender (const RenderOptions& renderOptions)
    : options (renderOptions)
{
}

OfflineRender::~OfflineRender()
{
    if (processor != nullptr)
        processor->releaseResources();
}

bool OfflineRender::setUp()
{
    const auto sampleRate = (double) options.sampleRate;

    const auto missing = [this] (const char* option, const juce::File& file)
    {
        error = juce::String (option) + ": " + file.getFullPathName() + " does not exist";
        return false;
    };

    if (options.midi != juce::File())
    {
        if (! options.midi.exists())
            return missing ("--midi", options.midi);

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
        if (! options.preset.exists())
            return missing ("--preset", options.preset);

        // The same test the editor's LOAD makes, and the same words when it fails.
        if (! processor->loadStateTree (PresetFile::read (options.preset)))
        {
            error = PresetFile::notAPresetMessage (options.preset);
            return false;
        }
    }

    if (options.bpm)
    {
        auto* bpm = processor->parameters.getParameter ("bpm");
        bpm->setValueNotifyingHost (bpm->convertTo0to1 ((float) *options.bpm));
    }

    processor->prepareToPlay (sampleRate, options.blockSize);

    // Bars follow the tempo the sequencer will actually play, after the preset and --bpm.
    const auto tempo = (double) processor->parameters.getRawParameterValue ("bpm")->load();
    const auto samplesForBars = [&] (int bars) { return (juce::int64) std::llround (bars * 4 * 60.0 / tempo * sampleRate); };

    if (options.bars)
        playedSamples = samplesForBars (*options.bars);
    else if (options.seconds)
        playedSamples = (juce::int64) std::llround (*options.seconds * sampleRate);
    else
    {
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

    // Positions count processed samples, which is the sequencer's time line; the output is that much behind it.
    const auto latency = (juce::int64) processor->getLatencySamples();
    const auto processedSamples = totalSamples + latency;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midiBlock;
    midiBlock.ensureSize (4096);

    bool inTail = false;

    for (juce::int64 position = 0; position < processedSamples;)
    {
        if (cancelled.load())
            return false;

        midiBlock.clear();

        if (! inTail && position >= playedSamples)
        {
            inTail = true;
            if (options.sequencer)
                processor->getEngine().getClock().requestStop();
            midi.releaseHeldNotes (midiBlock, 0);
        }

        // The last played block is cut short so the tail starts exactly at the asked length.
        const auto end = inTail ? processedSamples : playedSamples;
        const auto numSamples = (int) std::min<juce::int64> (blockSize, end - position);

        if (! inTail)
            midi.addEventsForBlock (position, numSamples, midiBlock);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
        processor->processBlock (block, midiBlock);

        // The first latency samples come from the look-ahead before anything played: they are not part of the sound.
        const auto skipped = (int) std::clamp<juce::int64> (latency - position, 0, numSamples);
        const auto numOutput = numSamples - skipped;
        position += numSamples;

        if (numOutput > 0)
        {
            float* const channels[] = { block.getWritePointer (0, skipped), block.getWritePointer (1, skipped) };
            const juce::AudioBuffer<float> output (channels, 2, numOutput);

            peak = std::max (peak, output.getMagnitude (0, numOutput));

            if (! out.write (output, numOutput))
                return false;
        }

        if (progress)
            progress ((double) position / (double) processedSamples);
    }

    return true;
}

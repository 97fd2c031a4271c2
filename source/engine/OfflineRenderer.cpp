#include "engine/OfflineRenderer.h"

#include "engine/MidiExport.h"
#include "engine/PresetFile.h"
#include "engine/PresetLibrary.h"
#include "sequencer/GrooveGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

OfflineRenderer::OfflineRenderer (const RenderOptions& renderOptions)
    : options (renderOptions)
{
}

OfflineRenderer::~OfflineRenderer()
{
    if (processor != nullptr)
        processor->releaseResources();
}

bool OfflineRenderer::setUp()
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
        // A path that is there wins; otherwise the text names a preset of the library.
        if (! options.preset.exists())
        {
            const auto entry = PresetLibrary::find (options.presetName, PresetFile::defaultFolder());
            if (! entry)
            {
                error = "--preset: " + options.preset.getFullPathName() + " does not exist, and no preset is named \""
                        + options.presetName + "\" (ondrel-render --list-presets lists them)";
                return false;
            }
            if (! processor->loadStateTree (PresetLibrary::read (*entry)))
            {
                error = "--preset: " + entry->path() + " could not be read";
                return false;
            }
        }
        // The same test the editor's LOAD makes, and the same words when it fails.
        else if (! processor->loadStateTree (PresetFile::read (options.preset)))
        {
            error = PresetFile::notAPresetMessage (options.preset);
            return false;
        }
    }

    if (options.state.isValid() && ! processor->loadStateTree (options.state))
    {
        error = "the instrument's state could not be copied";
        return false;
    }

    // Without --song or a pattern from the window, the preset's own mode and pattern play, as they always have.
    auto& songPlayer = processor->getEngine().getSongPlayer();
    if (options.song)
        songPlayer.setMode (PlayMode::Song);
    else if (options.pattern)
        songPlayer.setMode (PlayMode::Pattern);
    if (options.pattern)
        songPlayer.selectPattern (*options.pattern);
    if (options.songStartBar)
        songPlayer.setStartBar (*options.songStartBar);
    else if (options.song)
        songPlayer.clearLoop(); // --song is the whole song once through, whatever range the preset loops

    if (options.generateSeed)
    {
        // The groove loops on its own, whatever song the preset had.
        auto& engine = processor->getEngine();
        const auto number = (size_t) songPlayer.getSelectedPattern();
        auto& line = engine.getPatternBank().synthPatterns[number];
        auto& beat = engine.getPatternBank().drumPatterns[number];
        line.length = SynthPattern::numSteps;
        line.transpose = 0;
        beat.length = DrumPattern::numSteps;
        GrooveGenerator::generate (line, beat, *options.generateSeed);
        engine.publishPatterns();
        songPlayer.setMode (PlayMode::Pattern);
    }

    if (options.bpm)
    {
        auto& bpm = processor->parameterRefs.bpm;
        bpm.setValueNotifyingHost (bpm.convertTo0to1 ((float) *options.bpm));
    }

    processor->prepareToPlay (sampleRate, options.blockSize);

    // Bars follow the tempo the sequencer will actually play, after the preset and --bpm.
    const auto tempo = (double) ParameterReferences::valueIn (processor->parameters, processor->parameterRefs.bpm).load();
    const auto samplesForBars = [&] (int bars) { return (juce::int64) std::llround (bars * 4 * 60.0 / tempo * sampleRate); };
    samplesPerBar = samplesForBars (1);
    const auto defaultBars = options.song ? processor->getEngine().getPatternBank().getChainLength() : RenderOptions::defaultBars;

    if (options.bars)
        playedSamples = samplesForBars (*options.bars);
    else if (options.seconds)
        playedSamples = (juce::int64) std::llround (*options.seconds * sampleRate);
    else
    {
        playedSamples = options.sequencer ? samplesForBars (defaultBars) : 0;
        if (hasMidi)
            playedSamples = std::max (playedSamples, midi.getLengthInSamples());
        if (playedSamples == 0)
            playedSamples = samplesForBars (defaultBars);
    }

    const auto samplesFor = [&] (double seconds) { return (juce::int64) std::llround (seconds * sampleRate); };
    longestTail = samplesFor (options.tailSeconds.value_or (RenderOptions::maxTailSeconds));
    quietSamples = options.tailSeconds ? 0 : samplesFor (RenderOptions::quietSeconds);

    // As the PLAY button does: the clock starts from the top at the first block.
    if (options.sequencer)
        processor->getEngine().getClock().requestStart();

    return true;
}

std::vector<int> OfflineRenderer::getPlayedBars() const
{
    jassert (processor != nullptr);
    const auto& bank = processor->getEngine().getPatternBank();
    const auto numBars = std::max<juce::int64> (1, (playedSamples + samplesPerBar - 1) / std::max<juce::int64> (1, samplesPerBar));

    const auto& songPlayer = processor->getEngine().getSongPlayer();
    const bool songMode = songPlayer.getMode() == PlayMode::Song;

    // The bars the song player walks through from its start bar, round its loop.
    std::vector<int> bars;
    const auto length = bank.getChainLength();
    auto songBar = std::clamp (songPlayer.getStartBar(), 0, length - 1);
    for (juce::int64 bar = 0; bar < numBars; ++bar)
    {
        bars.push_back (songMode ? bank.getChainEntry (songBar) : songPlayer.getSelectedPattern());
        songBar = SongPlayer::nextSongBar (songBar, length, songPlayer.getLoop());
    }
    return bars;
}

juce::MidiFile OfflineRenderer::createMidiFile() const
{
    jassert (processor != nullptr);
    auto& p = *processor;
    const auto bpm = (double) ParameterReferences::valueIn (p.parameters, p.parameterRefs.bpm).load();
    const auto swing = ParameterReferences::valueIn (p.parameters, p.parameterRefs.swing).load() / 100.0f;
    auto& engine = processor->getEngine();
    const auto songLength = engine.getSongPlayer().getMode() == PlayMode::Song ? engine.getPatternBank().getChainLength() : 0;
    return MidiExport::create (engine.getPatternBank(), getPlayedBars(), bpm, swing, songLength,
                               &engine.getPatternNames());
}

juce::String OfflineRenderer::stemName (int index)
{
    const auto name = index < Mixer::numStrips ? juce::String (stripNames[(size_t) index])
                                               : juce::String (index == Mixer::StemCapture::reverbStem ? "reverb" : "delay");
    return juce::String (index + 1).paddedLeft ('0', 2) + "-" + name.toLowerCase();
}

bool OfflineRenderer::renderTo (WavOutput& out, const std::function<void (double)>& progress,
                                const std::atomic<bool>& cancelled)
{
    return renderTo (&out, {}, progress, cancelled);
}

bool OfflineRenderer::renderTo (WavOutput* out, const std::vector<WavOutput*>& stems,
                                const std::function<void (double)>& progress, const std::atomic<bool>& cancelled)
{
    jassert (processor != nullptr);
    jassert (stems.empty() || stems.size() == (size_t) numStems);

    const auto blockSize = options.blockSize;

    // Positions count processed samples, which is the sequencer's time line; the output is that much behind it.
    const auto latency = (juce::int64) processor->getLatencySamples();

    // The file ends here at the latest; a tail that ends on quiet may end it sooner.
    auto end = playedSamples + longestTail;
    const auto endsOnQuiet = quietSamples > 0;
    const auto quietLevel = juce::Decibels::decibelsToGain (RenderOptions::quietDecibels);
    auto quietSince = playedSamples; // the output has been quiet from here on; only the tail counts

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midiBlock;
    midiBlock.ensureSize (4096);

    // The stems of every processed sample not yet written: the output runs latency samples behind them.
    const auto withStems = stems.size() == (size_t) numStems;
    Mixer::StemCapture capture;
    juce::AudioBuffer<float> pending (withStems ? 2 * numStems : 0, (int) latency + 2 * blockSize);
    juce::AudioBuffer<float> stemBlock (withStems ? 2 * numStems : 0, blockSize);
    int pendingSamples = 0;
    std::array<float, 2> lastGain { 1.0f, 1.0f };
    auto& mixer = processor->getEngine().getMixer();

    if (withStems)
    {
        capture.buffer.setSize (2 * numStems, blockSize);
        mixer.setStemCapture (&capture);
    }

    // The mixer must not be left pointing at the capture, however this ends.
    const std::unique_ptr<Mixer, void (*) (Mixer*)> detach (withStems ? &mixer : nullptr,
                                                            [] (Mixer* m) { m->setStemCapture (nullptr); });

    bool inTail = false;
    double shownProgress = 0.0;
    writtenSamples = 0;

    for (juce::int64 position = 0; writtenSamples < end;)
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
        const auto blockEnd = inTail ? end + latency : playedSamples;
        const auto numSamples = (int) std::min<juce::int64> (blockSize, blockEnd - position);

        if (! inTail)
            midi.addEventsForBlock (position, numSamples, midiBlock);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
        capture.written = 0;
        processor->processBlock (block, midiBlock);

        if (withStems)
        {
            jassert (capture.written == numSamples);
            for (int c = 0; c < pending.getNumChannels(); ++c)
                pending.copyFrom (c, pendingSamples, capture.buffer, c, 0, numSamples);
            pendingSamples += numSamples;
        }

        // The first latency samples come from the look-ahead before anything played: they are not part of the sound.
        const auto skipped = (int) std::clamp<juce::int64> (latency - position, 0, numSamples);
        auto numOutput = numSamples - skipped;
        position += numSamples;

        float* const channels[] = { buffer.getWritePointer (0) + skipped, buffer.getWritePointer (1) + skipped };
        const juce::AudioBuffer<float> output (channels, 2, numOutput);

        if (endsOnQuiet)
        {
            // Echoes leave gaps as long as the delay time: the quiet must outlast one of them too.
            const auto echoGap = (juce::int64) std::llround (processor->getEngine().getMixer().getDelay().getDelayTime() * processor->getSampleRate());
            for (int i = (int) std::clamp<juce::int64> (playedSamples - writtenSamples, 0, numOutput); i < numOutput; ++i)
            {
                const auto sample = writtenSamples + i;
                if (std::abs (output.getSample (0, i)) >= quietLevel || std::abs (output.getSample (1, i)) >= quietLevel)
                    quietSince = sample + 1;
                else if (sample + 1 - quietSince >= quietSamples + echoGap)
                {
                    end = sample + 1;
                    numOutput = i + 1;
                    break;
                }
            }
        }

        if (numOutput > 0)
        {
            peak = std::max (peak, output.getMagnitude (0, numOutput));

            if (out != nullptr && ! out->write (output, numOutput))
                return false;
        }

        if (withStems)
        {
            // The queue starts at the first sample not yet written: the output lags the stems by the look-ahead.
            for (int i = 0; i < numOutput; ++i)
            {
                for (int side = 0; side < 2; ++side)
                {
                    double sum = 0.0, size = 0.0;
                    for (int k = 0; k < numStems; ++k)
                    {
                        const auto x = (double) pending.getSample (2 * k + side, i);
                        sum += x;
                        size += std::abs (x);
                    }

                    // Where the stems cancel out, the ratio says nothing: keep the gain of the sample before.
                    const auto mixed = (double) output.getSample (side, i);
                    if (std::abs (sum) > 1.0e-6 * size && std::abs (sum) > 1.0e-30)
                    {
                        const auto gain = mixed / sum;
                        if (std::isfinite (gain) && std::abs (gain) < 16.0)
                            lastGain[(size_t) side] = (float) gain;
                    }

                    for (int k = 0; k < numStems; ++k)
                        stemBlock.setSample (2 * k + side, i, pending.getSample (2 * k + side, i) * lastGain[(size_t) side]);
                }
            }

            for (int k = 0; k < numStems; ++k)
            {
                float* const stemChannels[] = { stemBlock.getWritePointer (2 * k), stemBlock.getWritePointer (2 * k + 1) };
                const juce::AudioBuffer<float> stem (stemChannels, 2, numOutput);
                if (numOutput > 0 && ! stems[(size_t) k]->write (stem, numOutput))
                    return false;
            }

            // What was written leaves the front of the queue.
            pendingSamples -= numOutput;
            for (int c = 0; c < pending.getNumChannels(); ++c)
                std::memmove (pending.getWritePointer (c), pending.getReadPointer (c) + numOutput,
                              sizeof (float) * (size_t) pendingSamples);
        }

        writtenSamples += numOutput;

        if (progress)
        {
            // Without a fixed tail the end is not known yet: count to the soonest it can come.
            auto soonestEnd = end;
            if (endsOnQuiet)
            {
                const auto quietSoFar = std::max<juce::int64> (0, writtenSamples - quietSince);
                soonestEnd = std::min (end, std::max (writtenSamples, playedSamples) + quietSamples - quietSoFar);
            }
            shownProgress = std::max (shownProgress, (double) writtenSamples / (double) soonestEnd);
            progress (shownProgress);
        }
    }

    return true;
}

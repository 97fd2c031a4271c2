#pragma once

#include "engine/OndrelProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <vector>

// A preset's song once through, as PLAY in song mode plays it: the real processor, block by block, from the top.
// The limiter's look-ahead is rendered past the end and dropped from the start, so sample 0 is the first step.
struct SongRender
{
    bool loaded = false;
    double sampleRate = 44100.0;
    double samplesPerBar = 0.0;
    std::vector<int> bars; // the pattern number of every bar
    juce::AudioBuffer<float> audio;

    // The samples of one bar.
    juce::AudioBuffer<float> bar (int index) const
    {
        const auto from = (int) std::lround (index * samplesPerBar);
        const auto to = std::min (audio.getNumSamples(), (int) std::lround ((index + 1) * samplesPerBar));
        juce::AudioBuffer<float> part (2, std::max (0, to - from));
        for (int c = 0; c < 2; ++c)
            part.copyFrom (c, 0, audio, c, from, part.getNumSamples());
        return part;
    }

    static SongRender of (const juce::ValueTree& document, double sampleRate = 44100.0, int blockSize = 512)
    {
        return render (document, -1, 0, sampleRate, blockSize);
    }

    // One pattern of the document, looped for a number of bars.
    static SongRender ofPattern (const juce::ValueTree& document, int pattern, int numBars, double sampleRate = 44100.0)
    {
        return render (document, pattern, numBars, sampleRate, 512);
    }

private:
    static SongRender render (const juce::ValueTree& document, int pattern, int numBars, double sampleRate, int blockSize)
    {
        SongRender render;
        render.sampleRate = sampleRate;

        auto processor = std::make_unique<OndrelProcessor>();
        if (! processor->loadStateTree (document))
            return render;
        render.loaded = true;

        auto& engine = processor->getEngine();
        const auto& bank = engine.getPatternBank();
        engine.getSongPlayer().setMode (pattern < 0 ? PlayMode::Song : PlayMode::Pattern);
        if (pattern >= 0)
        {
            engine.getSongPlayer().selectPattern (pattern);
            render.bars.assign ((size_t) numBars, pattern);
        }
        else
        {
            for (int i = 0; i < bank.getChainLength(); ++i)
                render.bars.push_back (bank.getChainEntry (i));
        }

        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        const auto bpm = (double) ParameterReferences::valueIn (processor->parameters, processor->parameterRefs.bpm).load();
        render.samplesPerBar = 4.0 * 60.0 / bpm * sampleRate;
        const auto length = (int) std::lround (render.samplesPerBar * (double) render.bars.size());
        const auto latency = processor->getLatencySamples();

        render.audio.setSize (2, length);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        engine.publishPatterns();
        engine.getClock().requestStart();

        for (int position = 0; position < length + latency; position += blockSize)
        {
            const auto n = std::min (blockSize, length + latency - position);
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, n);
            processor->processBlock (part, midi);

            // The first latency samples are the look-ahead's, from before the first step.
            const auto skipped = std::min (n, std::max (0, latency - position));
            for (int c = 0; c < 2 && n > skipped; ++c)
                render.audio.copyFrom (c, position + skipped - latency, part, c, skipped, n - skipped);
        }

        processor->releaseResources();
        return render;
    }
};

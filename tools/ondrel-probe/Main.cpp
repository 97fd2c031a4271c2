// ondrel-probe: renders test material for the sound analysis (scripts/analyse-sound.py) into 32-bit float WAV files.
//
//   ondrel-probe play   [common] --seconds S [--timeline FILE] [--stems FILE] [--gains FILE]
//                                                                  the real processor, driven as a host would
//   ondrel-probe osc    [common] --seconds S --waveform N --frequency F [--pulse-width W]
//   ondrel-probe filter [common] -i IN.wav --cutoff F --resonance R [--drive D]
//   common: --sample-rate R (44100) --block-size B (512) -o OUT.wav
//
// A timeline holds one action per line, "<seconds> <action> ...", in time order ('#' starts a comment):
//   set <parameter-id> <value>      the value in the parameter's own units, from the start of the block holding that time
//   on <channel> <note> <velocity>  MIDI note-on (channel 1-16), on its exact sample
//   off <channel> <note>            MIDI note-off
//   start | stop                    the sequencer's PLAY and STOP
//   clear                           empties every pattern, as the editor's clear would
//   drum <row> <step> <level> <tuning> <decay>        switches on one cell of drum pattern 0
//   bass <step> <note> <gate> <accent> <slide>         sets one step of synth pattern 0 (flags 0 or 1)
// --stems writes the mixer's ten stems before master gain and dynamics (strips, then reverb and delay returns) as one
// file of twenty channels, left and right of each; --gains the master dynamics' gains (glue, then limiter) as they
// stood after each block, so with --block-size 1 they are the gains of every sample.
// play starts from the processor's start-up state (INIT sound, demo patterns, transport stopped); the settings and
// pattern edits at time 0 are made before prepareToPlay, so nothing glides into them.

#include "dsp/DiodeLadderFilter.h"
#include "dsp/PolyBLEPOscillator.h"
#include "engine/OndrelProcessor.h"
#include "engine/WavOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace
{
struct Options
{
    juce::String command;
    std::map<juce::String, juce::String> values;

    juce::String text (const juce::String& name, const juce::String& fallback = {}) const
    {
        const auto found = values.find (name);
        return found != values.end() ? found->second : fallback;
    }

    double number (const juce::String& name, double fallback) const
    {
        const auto found = values.find (name);
        return found != values.end() ? found->second.getDoubleValue() : fallback;
    }
};

[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "ondrel-probe: " << message << "\n";
    std::exit (2);
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    WavOutput out (file, sampleRate, audio.getNumChannels(), RenderOptions::SampleFormat::float32);
    if (out.open() && out.write (audio, audio.getNumSamples()) && out.commit())
        return true;
    std::cerr << "ondrel-probe: " << out.getError() << "\n";
    return false;
}

struct Action
{
    juce::int64 sample;
    juce::StringArray words;
};

std::vector<Action> readTimeline (const juce::File& file, double sampleRate)
{
    std::vector<Action> actions;
    if (file == juce::File())
        return actions;
    if (! file.existsAsFile())
        fail ("no timeline " + file.getFullPathName());

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    for (auto line : lines)
    {
        line = line.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;
        auto words = juce::StringArray::fromTokens (line, " \t", "");
        words.removeEmptyStrings();
        const auto at = (juce::int64) std::llround (words[0].getDoubleValue() * sampleRate);
        words.remove (0);
        actions.push_back ({ at, words });
    }
    std::stable_sort (actions.begin(), actions.end(), [] (const Action& a, const Action& b) { return a.sample < b.sample; });
    return actions;
}

// Carries out one timeline action; MIDI goes into midi at offset.
void perform (OndrelProcessor& processor, const juce::StringArray& words, juce::MidiBuffer& midi, int offset)
{
    const auto& verb = words[0];
    auto& bank = processor.getEngine().getPatternBank();

    if (verb == "set")
    {
        auto* parameter = processor.parameters.getParameter (words[1]);
        if (parameter == nullptr)
            fail ("no parameter " + words[1]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (words[2].getFloatValue()));
    }
    else if (verb == "on")
        midi.addEvent (juce::MidiMessage::noteOn (words[1].getIntValue(), words[2].getIntValue(),
                                                  (juce::uint8) words[3].getIntValue()), offset);
    else if (verb == "off")
        midi.addEvent (juce::MidiMessage::noteOff (words[1].getIntValue(), words[2].getIntValue()), offset);
    else if (verb == "clear")
        bank.resetAll();
    else if (verb == "drum")
    {
        auto& cell = bank.drumPatterns[0].steps[(size_t) juce::jlimit (0, DrumPattern::numRows - 1, words[1].getIntValue())]
                                              [(size_t) juce::jlimit (0, 15, words[2].getIntValue())];
        cell.active = true;
        cell.level = words[3].getFloatValue();
        cell.tuning = words[4].getFloatValue();
        cell.decay = words[5].getFloatValue();
    }
    else if (verb == "bass")
    {
        auto& step = bank.synthPatterns[0].steps[(size_t) juce::jlimit (0, 15, words[1].getIntValue())];
        step.note = words[2].getIntValue();
        step.gate = words[3].getIntValue() != 0;
        step.accent = words[4].getIntValue() != 0;
        step.slide = words[5].getIntValue() != 0;
    }
    else if (verb == "start")
        processor.getEngine().getClock().requestStart();
    else if (verb == "stop")
        processor.getEngine().getClock().requestStop();
    else
        fail ("unknown timeline action " + verb);

    // The edits reach the sound at its next step, as the window's do.
    processor.getEngine().publishPatterns();
}

int play (const Options& options)
{
    const auto sampleRate = options.number ("--sample-rate", 44100.0);
    const auto blockSize = (int) options.number ("--block-size", 512);
    const auto total = (juce::int64) std::llround (options.number ("--seconds", 1.0) * sampleRate);
    const auto actions = readTimeline (juce::File::getCurrentWorkingDirectory().getChildFile (options.text ("--timeline")),
                                       sampleRate);

    OndrelProcessor processor;
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);

    // Settings at time 0 are in place before prepare, so the smoothers start on them rather than glide to them.
    juce::MidiBuffer midi;
    size_t next = 0;
    for (; next < actions.size() && actions[next].sample <= 0; ++next)
    {
        const auto& verb = actions[next].words[0];
        if (verb == "on" || verb == "off" || verb == "start" || verb == "stop")
            break;
        perform (processor, actions[next].words, midi, 0);
    }

    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> result (2, (int) total);
    juce::AudioBuffer<float> buffer (2, blockSize);

    auto& mixer = processor.getEngine().getMixer();
    const auto stemsFile = options.text ("--stems");
    const auto gainsFile = options.text ("--gains");
    Mixer::StemCapture capture;
    juce::AudioBuffer<float> stems (stemsFile.isNotEmpty() ? 2 * Mixer::StemCapture::numStems : 0, (int) total);
    juce::AudioBuffer<float> gains (gainsFile.isNotEmpty() ? 2 : 0, (int) total);
    if (stemsFile.isNotEmpty())
    {
        capture.buffer.setSize (2 * Mixer::StemCapture::numStems, blockSize);
        mixer.setStemCapture (&capture);
    }

    for (juce::int64 position = 0; position < total;)
    {
        const auto n = (int) std::min<juce::int64> (blockSize, total - position);
        midi.clear();

        for (; next < actions.size() && actions[next].sample < position + n; ++next)
            perform (processor, actions[next].words, midi, (int) std::max<juce::int64> (0, actions[next].sample - position));

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        capture.written = 0;
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            result.copyFrom (channel, (int) position, block, channel, 0, n);
        for (int channel = 0; channel < stems.getNumChannels(); ++channel)
            stems.copyFrom (channel, (int) position, capture.buffer, channel, 0, n);
        if (gains.getNumChannels() > 0)
            for (int i = 0; i < n; ++i)
            {
                gains.setSample (0, (int) position + i, mixer.getGlue().getGain());
                gains.setSample (1, (int) position + i, mixer.getLimiter().getGain());
            }
        position += n;
    }

    mixer.setStemCapture (nullptr);
    processor.releaseResources();
    std::cout << "latency " << processor.getLatencySamples() << "\n";
    const auto here = juce::File::getCurrentWorkingDirectory();
    if (stemsFile.isNotEmpty() && ! writeWav (here.getChildFile (stemsFile), stems, sampleRate))
        return 1;
    if (gainsFile.isNotEmpty() && ! writeWav (here.getChildFile (gainsFile), gains, sampleRate))
        return 1;
    return writeWav (here.getChildFile (options.text ("-o", "probe.wav")), result, sampleRate) ? 0 : 1;
}

int oscillator (const Options& options)
{
    const auto sampleRate = options.number ("--sample-rate", 44100.0);
    const auto total = (int) std::llround (options.number ("--seconds", 1.0) * sampleRate);

    PolyBLEPOscillator osc;
    osc.prepare (sampleRate, 512);
    osc.reset();
    osc.setWaveform ((int) options.number ("--waveform", 0));
    osc.setPulseWidth ((float) options.number ("--pulse-width", 0.5));

    juce::AudioBuffer<float> result (1, total);
    const auto frequency = (float) options.number ("--frequency", 440.0);
    for (int i = 0; i < total; ++i)
    {
        osc.setFrequency (frequency);
        result.setSample (0, i, osc.process());
    }

    return writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (options.text ("-o", "probe.wav")), result,
                     sampleRate) ? 0 : 1;
}

int filter (const Options& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.text ("-i"));
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));
    if (reader == nullptr)
        fail ("cannot read " + inputFile.getFullPathName());

    const auto sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, false);

    DiodeLadderFilter ladder;
    ladder.prepare (sampleRate, 512);
    ladder.setCutoff ((float) options.number ("--cutoff", 1000.0));
    ladder.setResonance ((float) options.number ("--resonance", 0.0));
    ladder.setDrive ((float) options.number ("--drive", 1.0));

    auto* samples = audio.getWritePointer (0);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        samples[i] = ladder.process (samples[i]);

    return writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (options.text ("-o", "probe.wav")), audio,
                     sampleRate) ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // The parameter tree needs a message manager, though no message loop ever runs.
    juce::ScopedJuceInitialiser_GUI juce;

    Options options;
    if (argc < 2)
        fail ("usage: ondrel-probe play|osc|filter [--option value]... (see the top of tools/ondrel-probe/Main.cpp)");
    options.command = argv[1];
    for (int i = 2; i + 1 < argc; i += 2)
        options.values[juce::String::fromUTF8 (argv[i])] = juce::String::fromUTF8 (argv[i + 1]);

    if (options.command == "play")
        return play (options);
    if (options.command == "osc")
        return oscillator (options);
    if (options.command == "filter")
        return filter (options);
    fail ("unknown command " + options.command);
}

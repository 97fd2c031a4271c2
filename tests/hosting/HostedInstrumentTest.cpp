#include "HostCheckPaths.h"
#include "HostStateBlobs.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

// The built instrument as a host sees it: found by a directory scan, instantiated through JUCE's own VST3 and LV2
// hosting, driven with MIDI and a host transport, its state carried to a second instance, its editor opened.

namespace
{
constexpr int numOndrelParameters = 131;

enum class Kind { Float, Choice, Bool };

struct ExpectedParameter
{
    juce::String id;
    juce::String name;
    Kind kind;
    float min, max, defaultValue;
    juce::StringArray choices {};
    juce::String label {};
    juce::String defaultText {}; // what a host shows at the default, with the unit
};

// What a host must find, in the order it must find it: the instrument's whole parameter set.
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> rows {
        { "osc_waveform", "Waveform", Kind::Choice, 0, 3, 0, { "Saw", "Sine", "Pulse", "Square" } },
        { "osc_tune", "Tune", Kind::Float, -24, 24, 0, {}, "st", "0 st" },
        { "osc_pulsewidth", "Pulse Width", Kind::Float, 0.1f, 0.9f, 0.5f, {}, "%", "50 %" },
        { "filter_cutoff", "Cutoff", Kind::Float, 20, 20000, 500, {}, "Hz", "500 Hz" },
        { "filter_resonance", "Resonance", Kind::Float, 0, 1, 0.6f, {}, "%", "60 %" },
        { "filter_envmod", "Env Mod", Kind::Float, 0, 1, 0.6f, {}, "%", "60 %" },
        { "filter_drive", "Drive", Kind::Float, 1, 10, 1, {}, "dB", "0.0 dB" },
        { "env_attack", "Attack", Kind::Float, 0.001f, 2, 0.003f, {}, "s", "3 ms" },
        { "env_decay", "Decay", Kind::Float, 0.01f, 4, 0.3f, {}, "s", "300 ms" },
        { "env_sustain", "Sustain", Kind::Float, 0, 1, 0, {}, "%", "0 %" },
        { "env_release", "Release", Kind::Float, 0.01f, 4, 0.08f, {}, "s", "80 ms" },
        { "accent_level", "Accent", Kind::Float, 0, 1, 0.5f, {}, "%", "50 %" },
        { "slide_time", "Slide Time", Kind::Float, 0.01f, 0.2f, 0.06f, {}, "s", "60 ms" },
        { "synth_dist", "Distortion", Kind::Float, 0, 1, 0, {}, "%", "0 %" },
        { "bpm", "BPM", Kind::Float, 60, 200, 120, {}, "BPM", "120.0" },
        { "swing", "Swing", Kind::Float, 50, 75, 50, {}, "%", "50.0 %" },
        { "reverb_size", "Reverb Size", Kind::Float, 0, 1, 0.6f, {}, "%", "60 %" },
        { "reverb_damp", "Reverb Damping", Kind::Float, 0, 1, 0.5f, {}, "%", "50 %" },
        { "delay_time", "Delay Time", Kind::Choice, 0, 5, 2, { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2" } },
        { "delay_feedback", "Delay Feedback", Kind::Float, 0, 0.9f, 0.4f, {}, "%", "40 %" },
    };

    const char* strips[] = { "SYNTH", "KICK", "SNARE", "HATS", "CLAP", "TOMS", "CYMBAL", "PERC" };
    const float pans[] = { 0, 0, 0, 0.2f, 0, -0.2f, 0, -0.3f };
    const char* panTexts[] = { "C", "C", "C", "R 20 %", "C", "L 20 %", "C", "L 30 %" };
    const float reverbSends[] = { 0, 0, 0.12f, 0, 0.2f, 0, 0, 0 };
    const float delaySends[] = { 0.15f, 0, 0, 0, 0, 0, 0, 0 };

    for (int i = 0; i < 8; ++i)
    {
        const auto id = "ch" + juce::String (i + 1) + "_";
        const auto name = "Ch" + juce::String (i + 1) + " " + strips[i];
        rows.push_back ({ id + "vol", name + " Volume", Kind::Float, -60, 6, 0, {}, "dB", "0.0 dB" });
        rows.push_back ({ id + "pan", name + " Pan", Kind::Float, -1, 1, pans[i], {}, "", panTexts[i] });
        rows.push_back ({ id + "mute", name + " Mute", Kind::Bool, 0, 1, 0 });
        rows.push_back ({ id + "solo", name + " Solo", Kind::Bool, 0, 1, 0 });
        rows.push_back ({ id + "rev", name + " Reverb Send", Kind::Float, 0, 1, reverbSends[i], {}, "%",
                          juce::String (juce::roundToInt (reverbSends[i] * 100)) + " %" });
        rows.push_back ({ id + "dly", name + " Delay Send", Kind::Float, 0, 1, delaySends[i], {}, "%",
                          juce::String (juce::roundToInt (delaySends[i] * 100)) + " %" });
    }

    rows.push_back ({ "master_volume", "Master Volume", Kind::Float, -60, 6, 0, {}, "dB", "0.0 dB" });

    // Each drum voice's tune, decay, level and (all but maracas and claves) tone.
    const char* voiceIds[] = { "kick",   "snare",   "closedhat", "openhat",  "clap",     "lowtom",
                               "midtom", "hightom", "cymbal",    "rimshot",  "cowbell",  "lowconga",
                               "midconga", "highconga", "maracas", "claves" };
    const char* voiceNames[] = { "Kick",    "Snare",    "Closed Hat", "Open Hat",  "Clap",      "Low Tom",
                                 "Mid Tom", "High Tom", "Cymbal",     "Rimshot",   "Cowbell",   "Low Conga",
                                 "Mid Conga", "High Conga", "Maracas", "Claves" };
    for (int i = 0; i < 16; ++i)
    {
        const auto id = juce::String ("drum_") + voiceIds[i] + "_";
        const juce::String name (voiceNames[i]);
        rows.push_back ({ id + "tune", name + " Tune", Kind::Float, -12, 12, 0, {}, "st", "0 st" });
        rows.push_back ({ id + "decay", name + " Decay", Kind::Float, 0, 1, 0.5f, {}, "%", "50 %" });
        rows.push_back ({ id + "level", name + " Level", Kind::Float, -60, 6, 0, {}, "dB", "0.0 dB" });
        if (i < 14)
            rows.push_back ({ id + "tone", name + " Tone", Kind::Float, 0, 1, 0.5f, {}, "%", "50 %" });
    }
    return rows;
}

// A host transport that the test moves by hand; the plug-in reads it at the start of every block.
struct TestPlayHead final : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (announcesChangesOnly && ! std::exchange (announcementPending, false))
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBarCount ((int64_t) std::floor (ppq / 4.0));
        info.setTimeInSamples (timeInSamples);
        info.setTimeInSeconds ((double) timeInSamples / sampleRate);
        return info;
    }

    void advance (int numSamples)
    {
        if (! playing)
            return;

        ppq += numSamples * bpm / (60.0 * sampleRate);
        timeInSamples += numSamples;
    }

    // Sends the position with the next block even when only changes are announced.
    void announce() { announcementPending = true; }

    bool announcesChangesOnly = false;
    mutable bool announcementPending = true;
    bool playing = false;
    double bpm = 120.0;
    double ppq = 0.0;
    int64_t timeInSamples = 0;
    double sampleRate = 44100.0;
};

// The master limiter's delay: 1.5 ms of ramp less one sample, and 8 samples for its true-peak interpolation.
int latencyAt (double sampleRate) { return std::max (1, (int) (sampleRate * 0.0015)) - 1 + 8; }

// Index of the first sample that is not exactly zero in either channel, or -1.
int firstSound (const juce::AudioBuffer<float>& audio, int from = 0)
{
    for (int i = from; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            if (audio.getSample (ch, i) != 0.0f)
                return i;

    return -1;
}

// Every sample a number within full scale; returns how many are not.
int countBadSamples (const juce::AudioBuffer<float>& audio)
{
    int bad = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (const auto x = audio.getSample (ch, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                ++bad;
    return bad;
}

class HostedInstrument : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const juce::String formatName (GetParam());
        const auto bundle = formatName == "VST3" ? hostCheckPaths().vst3Bundle : hostCheckPaths().lv2Bundle;
        ASSERT_TRUE (bundle.exists()) << "no bundle for " << formatName << " at '" << bundle.getFullPathName()
                                      << "' (pass --vst3= and --lv2=)";

        if (formatName == "VST3")
            addFormat (std::make_unique<juce::VST3PluginFormat>());
        else
            addFormat (std::make_unique<juce::LV2PluginFormat>());

        // Scan the folder the bundle sits in, as a host scans its plug-in folders.
        juce::KnownPluginList known;
        juce::PluginDirectoryScanner scanner (known, *formats.getFormat (0),
                                              juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()),
                                              true, juce::File());
        juce::String scanned;
        while (scanner.scanNextFile (true, scanned))
        {
        }

        std::vector<juce::PluginDescription> found;
        for (const auto& type : known.getTypes())
            if (type.name == "Ondrel")
                found.push_back (type);

        ASSERT_EQ (found.size(), 1u) << "scan of " << bundle.getParentDirectory().getFullPathName();
        description = found.front();
    }

    // JUCE 8.0.11 takes ownership as a unique_ptr and deprecates the raw-pointer form.
    void addFormat (std::unique_ptr<juce::AudioPluginFormat> format)
    {
#if JUCE_VERSION >= 0x8000b
        formats.addFormat (std::move (format));
#else
        formats.addFormat (format.release());
#endif
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // The instrument's own parameters in host order, without those the format adds: the VST3 bypass and the hidden
    // stand-ins through which VST3 hosts pass MIDI controllers.
    // The VST3's program-change control, which the wrapper adds because the patterns are programs.
    static bool isProgramParameter (const juce::AudioProcessorParameter& p) { return p.getName (128) == "Program"; }

    static juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
    {
        juce::Array<juce::AudioProcessorParameter*> result;
        for (auto* p : instance.getParameters())
            if (p != instance.getBypassParameter() && ! p->getName (128).startsWith ("MIDI CC ")
                && ! isProgramParameter (*p))
                result.add (p);
        return result;
    }

    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance,
                                                          const juce::String& name)
    {
        for (auto* p : ownParameters (instance))
            if (p->getName (128) == name)
                return p;
        ADD_FAILURE() << "no parameter named " << name;
        return nullptr;
    }

    static void prepare (juce::AudioPluginInstance& instance, TestPlayHead& head, double sampleRate, int blockSize)
    {
        instance.setPlayHead (&head);
        instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance.prepareToPlay (sampleRate, blockSize);
        head.sampleRate = sampleRate;
    }

    // Plays numSamples in blocks of blockSize, moving the transport along; events are at absolute sample positions.
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, TestPlayHead& head, int blockSize,
                                            int numSamples, const juce::MidiBuffer& events = {})
    {
        const int channels = std::max (2, instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> out (2, numSamples);
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            block.setSize (channels, n, false, false, true);
            block.clear();
            midi.clear();
            midi.addEvents (events, start, n, -start);

            instance.processBlock (block, midi);
            head.advance (n);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);
        }

        return out;
    }

    // A new latency reaches the host asynchronously (VST3 through a restart request, LV2 through its latency port),
    // so give the host's message loop a moment, as a real host's would have.
    static int latencyOnceSettled (juce::AudioPluginInstance& instance, int expected)
    {
        for (int i = 0; i < 100 && instance.getLatencySamples() != expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return instance.getLatencySamples();
    }

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};

} // namespace

// Channels are checked on the loaded instance: JUCE 8 fills a VST3's scanned description from the bundle's
// moduleinfo.json, which lists none, so the description says 0 whatever the plug-in has.
TEST_P (HostedInstrument, ScanFindsOneStereoInstrumentWithMidiInAndOut)
{
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.manufacturerName, "Ondrel");

    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2) << "only the main output until the host enables more";
}

// Besides the main output, one stereo output per mixer strip, named after it and off until the host enables it;
// the host may enable any of them. A strip switched to its output in the instrument (kept in the project) then
// plays there, before the master: the main mix and the strip's output add up to the mix of an instance that keeps
// it in the mix (with the master turned down, so the limiter leaves both alone).
TEST_P (HostedInstrument, OffersAnOutputPerStripThatTheHostCanEnable)
{
    const juce::String format (GetParam());
    const char* strips[] = { "SYNTH", "KICK", "SNARE", "HATS", "CLAP", "TOMS", "CYMBAL", "PERC" };
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    auto routed = instantiate (rate, blockSize);
    auto plain = instantiate (rate, blockSize);
    ASSERT_NE (routed, nullptr);
    ASSERT_NE (plain, nullptr);

    ASSERT_EQ (routed->getBusCount (false), 9);
    for (int j = 0; j < 8; ++j)
    {
        const auto* bus = routed->getBus (false, j + 1);
        EXPECT_EQ (bus->getName(), strips[j]);
        EXPECT_FALSE (bus->isEnabled()) << strips[j];
    }

    auto layout = routed->getBusesLayout();
    for (int j = 1; j <= 8; ++j)
        layout.outputBuses.getReference (j) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (routed->setBusesLayout (layout));
    EXPECT_EQ (routed->getTotalNumOutputChannels(), 18);

    // The KICK strip switched to its own output, as a project saved so would have it.
    juce::MemoryBlock state;
    routed->getStateInformation (state);
    const auto switched = HostStateBlobs::rewriteDocument (format, state, [] (juce::XmlElement& document) {
        document.createNewChildElement ("Outputs")->setAttribute ("strips", "2");
    });
    ASSERT_GT (switched.getSize(), 0u);
    routed->setStateInformation (switched.getData(), (int) switched.getSize());

    TestPlayHead routedHead, plainHead;
    for (auto* head : { &routedHead, &plainHead })
    {
        head->playing = true;
        head->bpm = 120.0;
    }
    prepare (*routed, routedHead, rate, blockSize);
    prepare (*plain, plainHead, rate, blockSize);
    for (auto* instance : { routed.get(), plain.get() })
        if (auto* p = parameterNamed (*instance, "Master Volume"))
            p->setValueNotifyingHost (48.0f / 66.0f); // -12 dB

    const int numSamples = blockSize * 172; // two seconds
    juce::AudioBuffer<float> routedOut (18, numSamples), plainOut (2, numSamples);
    juce::AudioBuffer<float> block (18, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (auto [instance, head, out] : { std::tuple { routed.get(), &routedHead, &routedOut },
                                            std::tuple { plain.get(), &plainHead, &plainOut } })
        {
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), instance->getTotalNumOutputChannels(), blockSize);
            view.clear();
            midi.clear();
            instance->processBlock (view, midi);
            head->advance (blockSize);
            for (int c = 0; c < out->getNumChannels(); ++c)
                out->copyFrom (c, start, view, c, 0, blockSize);
        }
    }

    EXPECT_GT (routedOut.getMagnitude (4, 0, numSamples), 0.1f) << "the kick on its output (channels 5 and 6)";
    for (const int channel : { 2, 3, 6, 7, 16, 17 })
        EXPECT_EQ (routedOut.getMagnitude (channel, 0, numSamples), 0.0f) << "channel " << channel + 1;

    const auto gain = std::pow (10.0f, -12.0f / 20.0f);
    float worst = 0.0f;
    const int settled = blockSize * 4; // past the first blocks' parameter changes
    for (int side = 0; side < 2; ++side)
        for (int i = settled; i < numSamples; ++i)
            worst = std::max (worst, std::abs (routedOut.getSample (side, i) + gain * routedOut.getSample (4 + side, i)
                                               - plainOut.getSample (side, i)));
    EXPECT_LT (worst, 1.0e-4f) << "main mix and kick output add up to the whole mix";
    EXPECT_LT (routedOut.getMagnitude (0, settled, numSamples - settled), plainOut.getMagnitude (0, settled, numSamples - settled))
        << "the kick left the main mix";

    routed->releaseResources();
    plain->releaseResources();
}

// The sequencer's notes come out as MIDI while the host plays: the bass line on channel 1 and the drums on channel
// 10, each note ended again; the MIDI a host sends in does not come back out.
TEST_P (HostedInstrument, SendsTheSequencerAsMidiButNotWhatComesIn)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    auto instance = instantiate (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    TestPlayHead head;
    head.playing = true;
    head.bpm = 120.0;
    prepare (*instance, head, rate, blockSize);

    juce::AudioBuffer<float> block (std::max (2, instance->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    std::map<std::pair<int, int>, int> sounding; // channel and note: note-ons minus note-offs
    int bassNotes = 0, drumHits = 0, echoes = 0;

    const int bar = (int) rate * 2;
    for (int start = 0; start < bar + (int) rate; start += blockSize)
    {
        if (start >= bar)
            head.playing = false;

        block.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (3, 99, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (3, 99), blockSize / 2);
        instance->processBlock (block, midi);
        head.advance (blockSize);

        for (const auto metadata : midi)
        {
            const auto m = metadata.getMessage();
            if (m.getChannel() == 3)
                ++echoes;
            if (! m.isNoteOnOrOff())
                continue;
            EXPECT_TRUE (m.getChannel() == 1 || m.getChannel() == 10) << m.getDescription();
            sounding[{ m.getChannel(), m.getNoteNumber() }] += m.isNoteOn() ? 1 : -1;

            // The steps run ahead of the host's position by the latency, so the next bar's first step falls just
            // before the bar line; the bar's last step is a sixteenth earlier.
            if (m.isNoteOn() && start + metadata.samplePosition < bar - (int) (rate * 0.05))
                (m.getChannel() == 1 ? bassNotes : drumHits)++;
        }
    }

    EXPECT_EQ (echoes, 0);
    EXPECT_EQ (bassNotes, 12) << "the demo's bar: twelve bass notes";
    EXPECT_EQ (drumHits, 15) << "four kicks, two snares, four closed and four open hats, a clap";
    for (const auto& [key, count] : sounding)
        EXPECT_EQ (count, 0) << "channel " << key.first << " note " << key.second << " after the host stopped";

    instance->releaseResources();
}

TEST_P (HostedInstrument, ShowsEveryParameterInOrderAtItsDefault)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    const auto params = ownParameters (*instance);
    const auto expected = expectedParameters();
    ASSERT_EQ (params.size(), numOndrelParameters);
    ASSERT_EQ (expected.size(), (size_t) numOndrelParameters);

    const bool isVst3 = juce::String (GetParam()) == "VST3";

    // A VST3 host lists the parameters in the instrument's order; an LV2 host knows them by URI, whose last part is
    // the instrument's own id, and lists them in an order of its own.
    auto hostParameterFor = [&] (int index) -> juce::AudioProcessorParameter* {
        if (isVst3)
            return params[index];

        for (auto* p : params)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (hosted->getParameterID().endsWith (":" + expected[(size_t) index].id))
                    return p;

        return nullptr;
    };

    for (int i = 0; i < numOndrelParameters; ++i)
    {
        const auto& row = expected[(size_t) i];
        SCOPED_TRACE (row.id);
        auto* p = hostParameterFor (i);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getName (128), row.name);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << "a new instance starts at its defaults";

        switch (row.kind)
        {
            case Kind::Float:
            {
                if (isVst3)
                {
                    // The instrument's own text, with its unit, both ways: what the host shows, it can type back.
                    EXPECT_EQ (p->getText (p->getDefaultValue(), 64), row.defaultText);
                    EXPECT_EQ (p->getLabel(), row.label);
                    for (const auto end : { 0.0f, 1.0f })
                        EXPECT_FLOAT_EQ (p->getValueForText (p->getText (end, 64)), end) << p->getText (end, 64);
                }
                else
                {
                    // JUCE's LV2 export hands no text on: the host shows the value in the parameter's own terms.
                    const auto text = p->getText (p->getDefaultValue(), 64);
                    EXPECT_NEAR (text.getFloatValue(), row.defaultValue, 1.0e-4f * (row.max - row.min)) << text;
                    EXPECT_NEAR (p->getText (0.0f, 64).getFloatValue(), row.min, 1.0e-4f * (row.max - row.min));
                    EXPECT_NEAR (p->getText (1.0f, 64).getFloatValue(), row.max, 1.0e-4f * (row.max - row.min));
                }
                break;
            }
            case Kind::Choice:
                EXPECT_NEAR (p->getDefaultValue(), row.defaultValue / (float) (row.choices.size() - 1), 1.0e-6f);
                EXPECT_TRUE (p->isDiscrete());
                EXPECT_EQ (p->getNumSteps(), row.choices.size());
                // JUCE's LV2 export places its choice labels on the 0...1 scale, so only VST3 shows them right.
                if (isVst3)
                {
                    EXPECT_EQ (p->getText (p->getDefaultValue(), 64), row.choices[(int) row.defaultValue]);
                }
                break;
            case Kind::Bool:
                EXPECT_EQ (p->getDefaultValue(), 0.0f);
                EXPECT_EQ (p->getNumSteps(), 2);
                EXPECT_EQ (p->getText (0.0f, 64), "Off");
                EXPECT_EQ (p->getText (1.0f, 64), "On");
                break;
        }
    }
}

// Every rate and block size on one instance, released and prepared again before each note, as when a user changes
// the audio device: the host learns the latency of the new rate, nothing sounds before the note, and the note sounds
// on time, whether it plays the bass line or a drum (channel 10).
TEST_P (HostedInstrument, PlaysMidiAtEveryRateAndBlockSizeAcrossReleaseAndPrepare)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    TestPlayHead head;

    const std::pair<int, int> notes[] = { { 1, 48 }, { 10, 36 } };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 64, 128, 256, 512, 1024 })
        {
            for (const auto& [channel, note] : notes)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize) + ", channel "
                              + juce::String (channel));
                prepare (*instance, head, rate, blockSize);

                // Part-way into a block, held for a tenth of a second.
                const int noteAt = blockSize * 3 + blockSize / 3;
                juce::MidiBuffer events;
                events.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 110), noteAt);
                events.addEvent (juce::MidiMessage::noteOff (channel, note), noteAt + (int) (rate * 0.1));

                const auto out = render (*instance, head, blockSize, noteAt + (int) (rate * 0.2), events);
                EXPECT_EQ (countBadSamples (out), 0);
                EXPECT_EQ (latencyOnceSettled (*instance, latencyAt (rate)), latencyAt (rate));

                // The first sample of an attack may itself be zero, so allow a few.
                const int onset = firstSound (out);
                EXPECT_GE (onset, noteAt + latencyAt (rate)) << "sound before the note";
                EXPECT_LE (onset, noteAt + latencyAt (rate) + 4) << "note late or missing";

                instance->releaseResources();
            }
        }
    }
}

// The sequencer runs on the host's transport: silent while the host stands, and when the host starts in the silent
// second step of the demo bar (0.30 quarter notes, at 100 BPM) the first sound comes exactly at the third step
// (0.50 quarter notes), i.e. 0.12 s later, latency included: the steps run ahead of the host by the latency. A
// plug-in that ignored the position would sound at once; one that ignored the host tempo would sound 0.1 s later. LV2 hosts commonly send the position only when
// the transport changes (starts, stops, jumps, changes tempo), and the plug-in has to keep time in between.
TEST_P (HostedInstrument, SequencerFollowsTheHostTransport)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    TestPlayHead head;

    const bool isLv2 = juce::String (GetParam()) == "LV2";
    const std::pair<double, int> setups[] = { { 44100.0, 512 }, { 48000.0, 64 }, { 96000.0, 1024 } };

    for (const bool changesOnly : { false, true })
    {
        if (changesOnly && ! isLv2)
            continue; // a VST3 host passes its transport with every block

        head.announcesChangesOnly = changesOnly;

        for (const auto& [rate, blockSize] : setups)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize)
                          + (changesOnly ? ", position sent on changes only" : ", position sent every block"));
            prepare (*instance, head, rate, blockSize);

            head.playing = false;
            head.ppq = 0.3;
            head.bpm = 100.0;
            head.timeInSamples = 0;
            head.announce();
            const auto standing = render (*instance, head, blockSize, (int) (rate * 0.3));
            EXPECT_EQ (firstSound (standing), -1) << "sound while the host transport stands";

            head.playing = true;
            head.announce();
            const auto playing = render (*instance, head, blockSize, (int) (rate * 1.2));
            EXPECT_EQ (countBadSamples (playing), 0);

            // The steps run ahead of the host's position by the latency, so they leave the plug-in on its grid.
            const int expectedOnset = (int) std::ceil ((0.5 - 0.3) * 60.0 / 100.0 * rate);
            const int onset = firstSound (playing);
            ASSERT_GE (onset, 0) << "silent while the host plays";
            EXPECT_GE (onset, expectedOnset - 1);
            EXPECT_LE (onset, expectedOnset + 4);

            // Steps 6 to 8 of the groove still play a second later.
            EXPECT_GT (playing.getRMSLevel (0, (int) (rate * 0.7), (int) (rate * 0.5)), 0.05f);

            // The host stops: the sequence stops with it and the sound dies away.
            head.playing = false;
            head.announce();
            const auto stopped = render (*instance, head, blockSize, (int) (rate * 3.0));
            EXPECT_LT (stopped.getRMSLevel (0, (int) (rate * 2.0), (int) rate),
                       0.01f * playing.getRMSLevel (0, onset, (int) rate));

            instance->releaseResources();
        }
    }
}

// A host sets parameters while the instrument stands, releases and prepares it again (a device change, a project
// opened), then rolls its transport from the top: the first block already plays with the new values. LV2 hosts hand
// the values over only after the plug-in is prepared, with its restored state or with the first block. Each row moves
// parameters to an end of their range (0 or 1 in the host's terms) and names windows, in sixteenths of the demo bar
// at 120 BPM, that must then be silent; anything left of the settings before would sound there.
TEST_P (HostedInstrument, ParametersSetBeforePrepareHoldFromTheFirstBlock)
{
    struct Row
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        std::vector<std::pair<int, int>> silentSixteenths; // from, to
    };

    // The bass line alone, dry and short (decay, sustain and release at their minimum): its rests (steps 1, 5, 10
    // and 15) are silent unless an echo of the first note, sent before the send came down, comes round (3/16 later,
    // and again every 3/16).
    const Row rows[] = {
        { "bass alone, without sends, short notes",
          { { "Ch1 SYNTH Solo", 1.0f }, { "Ch1 SYNTH Delay Send", 0.0f }, { "Ch1 SYNTH Reverb Send", 0.0f },
            { "Decay", 0.0f }, { "Sustain", 0.0f }, { "Release", 0.0f } },
          { { 1, 2 }, { 5, 6 }, { 10, 11 }, { 15, 16 }, { 17, 18 }, { 21, 22 }, { 26, 27 }, { 31, 32 } } },
        { "master volume at the bottom", { { "Master Volume", 0.0f } }, { { 0, 32 } } },
        { "every strip at the bottom",
          { { "Ch1 SYNTH Volume", 0.0f }, { "Ch2 KICK Volume", 0.0f }, { "Ch3 SNARE Volume", 0.0f },
            { "Ch4 HATS Volume", 0.0f }, { "Ch5 CLAP Volume", 0.0f }, { "Ch6 TOMS Volume", 0.0f },
            { "Ch7 CYMBAL Volume", 0.0f }, { "Ch8 PERC Volume", 0.0f } },
          { { 0, 32 } } },
    };

    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    const double sixteenth = rate * 60.0 / 120.0 / 4.0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto instance = instantiate (rate, blockSize);
        ASSERT_NE (instance, nullptr);
        TestPlayHead head;
        prepare (*instance, head, rate, blockSize);

        for (const auto& [name, value] : row.settings)
        {
            if (auto* p = parameterNamed (*instance, name))
                p->setValueNotifyingHost (value);
        }

        instance->releaseResources();
        prepare (*instance, head, rate, blockSize);

        head.playing = true;
        head.bpm = 120.0;
        head.ppq = 0.0;
        head.timeInSamples = 0;
        const auto out = render (*instance, head, blockSize, (int) (sixteenth * 32) + latencyAt (rate));
        EXPECT_EQ (countBadSamples (out), 0);
        if (row.silentSixteenths.size() > 1)
        {
            EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.01f) << "the notes themselves must sound";
        }

        for (const auto& [from, to] : row.silentSixteenths)
        {
            // The steps run ahead of the host by the latency: they leave the plug-in on the host's grid.
            const int start = (int) std::ceil (from * sixteenth);
            const int end = (int) (to * sixteenth);
            const auto peak = std::max (out.getMagnitude (0, start, end - start), out.getMagnitude (1, start, end - start));
            EXPECT_LT (juce::Decibels::gainToDecibels (peak, -200.0f), -100.0f)
                << "sixteenths " << from << " to " << to;
        }

        instance->releaseResources();
    }
}

// A host saves a project from one instance and opens it in another: every parameter, every pattern and the state
// blob itself come back the same. The patterns are put in through the project blob, the only way a host has.
TEST_P (HostedInstrument, StateSavedFromOneInstanceRestoresAnother)
{
    const juce::String format (GetParam());
    TestPlayHead head;
    auto first = instantiate();
    ASSERT_NE (first, nullptr);
    prepare (*first, head, 48000.0, 256);

    const std::pair<const char*, float> moves[] = {
        { "Cutoff", 0.37f },        { "Waveform", 2.0f / 3.0f }, { "Delay Time", 0.8f },
        { "Ch3 SNARE Mute", 1.0f }, { "Ch8 PERC Pan", 0.9f },    { "Master Volume", 0.25f },
    };
    for (const auto& [name, value] : moves)
    {
        if (auto* p = parameterNamed (*first, name))
            p->setValueNotifyingHost (value);
    }

    // Hosts hand parameter changes to the plug-in with the next block.
    render (*first, head, 256, 512);

    juce::MemoryBlock project;
    first->getStateInformation (project);
    const auto withPatterns = HostStateBlobs::rewriteDocument (format, project, [] (juce::XmlElement& document) {
        auto* patterns = document.getChildByName ("Patterns");
        ASSERT_NE (patterns, nullptr);
        patterns->setAttribute ("chain", "0 5 5 9");
        auto* synth = patterns->createNewChildElement ("Synth");
        synth->setAttribute ("index", 5);
        synth->setAttribute ("length", 12);
        synth->setAttribute ("transpose", -3);
        synth->setAttribute ("notes", "40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55");
        synth->setAttribute ("gates", "1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0");
        synth->setAttribute ("accents", "0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0");
        synth->setAttribute ("slides", "0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0");
        auto* drum = patterns->createNewChildElement ("Drum");
        drum->setAttribute ("index", 9);
        drum->setAttribute ("length", 7);
        auto* track = drum->createNewChildElement ("Track");
        track->setAttribute ("index", 6);
        track->setAttribute ("active", "1 0 0 1 0 0 1 0 0 0 0 0 0 0 0 1");
        track->setAttribute ("level", "0.900 0 0 0.333 0 0 1.000 0 0 0 0 0 0 0 0 0.125");
        track->setAttribute ("tuning", "-2.500 0 0 0 0 0 3.000 0 0 0 0 0 0 0 0 0");
        track->setAttribute ("decay", "0.100 0 0 0 0 0 0.900 0 0 0 0 0 0 0 0 0");
    });
    ASSERT_GT (withPatterns.getSize(), 0u) << "no instrument state found in the " << format << " project blob";
    first->setStateInformation (withPatterns.getData(), (int) withPatterns.getSize());
    render (*first, head, 256, 512);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto savedDocument = HostStateBlobs::readDocument (format, saved);
    ASSERT_NE (savedDocument, nullptr);
    auto* savedPatterns = savedDocument->getChildByName ("Patterns");
    ASSERT_NE (savedPatterns, nullptr);
    EXPECT_EQ (savedPatterns->getStringAttribute ("chain"), "0 5 5 9");
    EXPECT_NE (savedPatterns->getChildByAttribute ("index", "5"), nullptr) << "the instrument did not take the patterns";

    auto second = instantiate();
    ASSERT_NE (second, nullptr);
    prepare (*second, head, 48000.0, 256);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    render (*second, head, 256, 512);

    const auto a = ownParameters (*first);
    const auto b = ownParameters (*second);
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ (b[i]->getValue(), a[i]->getValue()) << a[i]->getName (128);

    for (const auto& [name, value] : moves)
    {
        if (auto* p = parameterNamed (*second, name))
        {
            EXPECT_NE (p->getValue(), p->getDefaultValue()) << name << " was not carried over";
        }
    }

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    const auto restoredDocument = HostStateBlobs::readDocument (format, restored);
    ASSERT_NE (restoredDocument, nullptr);
    EXPECT_TRUE (restoredDocument->isEquivalentTo (savedDocument.get(), false))
        << "saved:\n" << savedDocument->toString() << "\nrestored:\n" << restoredDocument->toString();
    EXPECT_TRUE (restored == saved) << "the project blobs differ";

    first->releaseResources();
    second->releaseResources();
}

// Picking a factory preset in the window leaves the preset's document in the instrument's state, with its name and
// style in the window's node. A host keeps that in its project and hands it to an instance, which then plays the
// preset - its song and its sound - from the host's transport.
TEST_P (HostedInstrument, AFactoryPresetPickedInTheBrowserTravelsInTheProjectAndPlays)
{
    const juce::String format (GetParam());
    const auto presetFile = juce::File (ONDREL_PRESETS_DIR).getChildFile ("Techno").getChildFile ("Acid Rain.ondrel");
    const auto preset = juce::parseXML (presetFile);
    ASSERT_NE (preset, nullptr) << presetFile.getFullPathName();
    const auto valueIn = [&] (const char* id)
    {
        const auto* parameters = preset->getChildByName ("OndrelParameters");
        const auto* parameter = parameters != nullptr ? parameters->getChildByAttribute ("id", id) : nullptr;
        return parameter != nullptr ? (float) parameter->getDoubleAttribute ("value") : -1.0f;
    };
    const auto bpm = valueIn ("bpm");
    ASSERT_GT (bpm, 0.0f);

    TestPlayHead head;
    auto instance = instantiate();
    auto demo = instantiate();
    ASSERT_NE (instance, nullptr);
    ASSERT_NE (demo, nullptr);
    prepare (*instance, head, 44100.0, 512);

    juce::MemoryBlock project;
    instance->getStateInformation (project);
    const auto withPreset = HostStateBlobs::rewriteDocument (format, project, [&] (juce::XmlElement& document)
    {
        document = *preset;
        document.removeAttribute ("presetName");
        auto* window = document.createNewChildElement ("Editor");
        window->setAttribute ("presetName", "Acid Rain");
        window->setAttribute ("presetStyle", "Techno");
    });
    ASSERT_GT (withPreset.getSize(), 0u);
    instance->setStateInformation (withPreset.getData(), (int) withPreset.getSize());

    // Two bars from the host's transport at the preset's tempo, against a fresh instance playing its demo.
    const auto twoBars = (int) (2 * 4 * 60.0 / bpm * 44100.0);
    head.playing = true;
    head.bpm = bpm;
    const auto played = render (*instance, head, 512, twoBars);
    TestPlayHead demoHead;
    demoHead.playing = true;
    demoHead.bpm = bpm;
    prepare (*demo, demoHead, 44100.0, 512);
    const auto demoPlayed = render (*demo, demoHead, 512, twoBars);

    // The preset's tempo and sound are the instance's parameters now (an LV2 host hears of them with a block).
    if (auto* tempo = parameterNamed (*instance, "BPM"))
    {
        EXPECT_NEAR (tempo->getValue(), (bpm - 60.0f) / 140.0f, 1.0e-4f);
    }
    if (auto* cutoff = parameterNamed (*instance, "Cutoff"))
    {
        EXPECT_NE (cutoff->getValue(), cutoff->getDefaultValue());
    }

    EXPECT_EQ (countBadSamples (played), 0);
    EXPECT_GT (played.getRMSLevel (0, 0, twoBars), 0.05f) << "the preset is heard";
    juce::AudioBuffer<float> difference (played);
    difference.addFrom (0, 0, demoPlayed, 0, 0, twoBars, -1.0f);
    EXPECT_GT (difference.getRMSLevel (0, 0, twoBars), 0.5f * played.getRMSLevel (0, 0, twoBars))
        << "it sounds like the demo, not like the preset";

    // The project saved now carries the preset: its song, and its name and style for the window.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto document = HostStateBlobs::readDocument (format, saved);
    ASSERT_NE (document, nullptr);
    const auto* patterns = document->getChildByName ("Patterns");
    ASSERT_NE (patterns, nullptr);
    EXPECT_EQ (patterns->getStringAttribute ("chain"), preset->getChildByName ("Patterns")->getStringAttribute ("chain"));
    const auto* window = document->getChildByName ("Editor");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getStringAttribute ("presetName"), "Acid Rain");
    EXPECT_EQ (window->getStringAttribute ("presetStyle"), "Techno");

    instance->releaseResources();
    demo->releaseResources();
}

// A user opens and closes the window again and again while the host plays.
TEST_P (HostedInstrument, EditorOpensAndClosesRepeatedlyWhileAudioRuns)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display: run under scripts/with-xvfb.sh";

    auto instance = instantiate (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    TestPlayHead head;
    prepare (*instance, head, 44100.0, 512);
    head.playing = true;

    std::atomic<bool> stop { false };
    std::atomic<int> badSamples { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (std::max (2, instance->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            block.clear();
            instance->processBlock (block, midi);
            head.advance (512);
            badSamples += countBadSamples (block);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1400);
        EXPECT_EQ (editor->getHeight(), 853);

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_TRUE (editor->isShowing());

        // JUCE's LV2 host queues callbacks that hold its embedding window by a raw pointer; let them run
        // on a hidden window before it goes, so the test host does not crash on its own leftovers.
        editor->setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    EXPECT_EQ (badSamples.load(), 0);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedInstrument, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

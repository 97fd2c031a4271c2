#include "engine/AudioEngine.h"

#include "dsp/SameBits.h"
#include "engine/ParameterReferences.h"
#include "sequencer/DemoPatterns.h"
#include "sequencer/FloorDivision.h"
#include "sequencer/TakePending.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

static_assert (DrumPattern::numRows == numDrumRows, "every drum pattern row belongs to one drum instrument");

namespace
{
constexpr size_t midiBufferBytes = 4096;

// Channel-10 note numbers to instruments; -1 plays nothing.
constexpr std::array<int8_t, 128> makeDrumNoteMap()
{
    std::array<int8_t, 128> map {};
    for (auto& entry : map)
        entry = -1;

    auto set = [&map] (DrumInstrument instrument, std::initializer_list<int> notes)
    {
        for (int note : notes)
            map[(size_t) note] = (int8_t) instrument;
    };

    set (DrumInstrument::Kick, { 35, 36 });
    set (DrumInstrument::Snare, { 38, 40 });
    set (DrumInstrument::ClosedHat, { 42, 44 });
    set (DrumInstrument::OpenHat, { 46 });
    set (DrumInstrument::Clap, { 39 });
    set (DrumInstrument::LowTom, { 41, 43 });
    set (DrumInstrument::MidTom, { 45, 47 });
    set (DrumInstrument::HighTom, { 48, 50 });
    set (DrumInstrument::Cymbal, { 49, 51, 52, 55, 57, 59 });
    set (DrumInstrument::Rimshot, { 37 });
    set (DrumInstrument::Cowbell, { 56 });
    set (DrumInstrument::LowConga, { 64 });
    set (DrumInstrument::MidConga, { 65 });
    set (DrumInstrument::HighConga, { 62, 63 });
    set (DrumInstrument::Maracas, { 70 });
    set (DrumInstrument::Claves, { 75 });
    return map;
}

constexpr auto drumNoteMap = makeDrumNoteMap();

// The id of every parameter of the tree's processor. Message thread, when the engine is built and destroyed.
juce::StringArray parameterIds (const juce::AudioProcessorValueTreeState& tree)
{
    juce::StringArray ids;
    for (auto* parameter : tree.processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    return ids;
}
} // namespace

AudioEngine::AudioEngine (juce::AudioProcessorValueTreeState& parameterTree, const ParameterReferences& parameters)
    : synthStepPlayer (patternBank, synthVoice), tree (parameterTree)
{
    synthMidi.ensureSize (midiBufferBytes);
    drumMidi.ensureSize (midiBufferBytes);

    const auto handle = [this] (const juce::RangedAudioParameter& parameter)
    {
        return &ParameterReferences::valueIn (tree, parameter);
    };

    const auto& p = parameters;
    synthParameters = { handle (p.oscWaveform),  handle (p.oscTune),         handle (p.oscPulseWidth),
                        handle (p.filterCutoff), handle (p.filterResonance), handle (p.filterDrive),
                        handle (p.filterEnvMod), handle (p.envAttack),       handle (p.envDecay),
                        handle (p.envSustain),   handle (p.envRelease),      handle (p.accentLevel),
                        handle (p.slideTime) };

    masterVolumeParameter = handle (p.masterVolume);
    bpmParameter = handle (p.bpm);
    swingParameter = handle (p.swing);
    synthDistParameter = handle (p.synthDist);
    reverbSizeParameter = handle (p.reverbSize);
    reverbDampParameter = handle (p.reverbDamp);
    delayTimeParameter = handle (p.delayTime);
    delayFeedbackParameter = handle (p.delayFeedback);

    for (size_t j = 0; j < stripParameters.size(); ++j)
    {
        const auto& from = p.strips[j];
        stripParameters[j] = { handle (from.volume), handle (from.pan),        handle (from.mute),
                               handle (from.solo),   handle (from.reverbSend), handle (from.delaySend) };
    }

    for (size_t i = 0; i < drumVoiceParameters.size(); ++i)
    {
        const auto& from = p.drumVoices[i];
        drumVoiceParameters[i] = { handle (from.tune), handle (from.decay), handle (from.level),
                                   from.tone != nullptr ? handle (*from.tone) : nullptr };
    }
    for (const auto& id : parameterIds (tree))
        tree.addParameterListener (id, &controlMoves);

    // A staged value for every parameter, and for every handle the blocks read the staged value of its parameter.
    const auto& all = tree.processor.getParameters();
    stagedValues = std::make_unique<std::atomic<float>[]> ((size_t) all.size());
    auto& synth = synthParameters;
    handleSlots = { &synth.waveform, &synth.tune,     &synth.pulseWidth, &synth.cutoff,      &synth.resonance,
                    &synth.drive,    &synth.envMod,   &synth.attack,     &synth.decay,       &synth.sustain,
                    &synth.release,  &synth.accentLevel, &synth.slideTime, &masterVolumeParameter, &bpmParameter,
                    &swingParameter, &synthDistParameter, &reverbSizeParameter, &reverbDampParameter,
                    &delayTimeParameter, &delayFeedbackParameter };
    for (auto& strip : stripParameters)
        for (auto* slot : { &strip.volume, &strip.pan, &strip.mute, &strip.solo, &strip.reverbSend, &strip.delaySend })
            handleSlots.push_back (slot);
    for (auto& voice : drumVoiceParameters)
        for (auto* slot : { &voice.tune, &voice.decay, &voice.level, &voice.tone })
            handleSlots.push_back (slot);

    for (auto* slot : handleSlots)
    {
        parameterHandles.push_back (*slot);
        std::atomic<float>* staged = nullptr;
        for (int i = 0; i < all.size() && *slot != nullptr && staged == nullptr; ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]))
                if (&ParameterReferences::valueIn (tree, *ranged) == *slot)
                    staged = &stagedValues[(size_t) i];
        jassert (staged != nullptr || *slot == nullptr);
        stagedHandles.push_back (staged);
    }

    drumStepPlayer.kit = &drumKit;
    drumStepPlayer.ratchets = &drumRatchets;
    drumStepPlayer.clock = &clock;
    drumStepPlayer.midiOut = &sequencerMidi;
    synthStepPlayer.midiOut = &sequencerMidi;
    sequencerMidi.clock = &clock;

    synthDistortion.setMode (Distortion::SoftClip);
    synthDistortion.setDrive (1.0f);
    synthDistortion.setMix (0.0f);

    loadDemoPatterns (patternBank);
    publishPatterns();
    takePublishedPatterns();
}

AudioEngine::~AudioEngine()
{
    for (const auto& id : parameterIds (tree))
        tree.removeParameterListener (id, &controlMoves);
}

void AudioEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, maximumBlockSize);

    updateParameters();
    clock.prepare (sampleRate);

    if (trackBuffer.getNumSamples() != blockSize)
        trackBuffer.setSize (Mixer::numStrips, blockSize);
    if (warmUpOutput.getNumSamples() != blockSize)
        warmUpOutput.setSize (2, blockSize);

    prepareModules();
    warmUp();
    prepareModules();

    snapSmoothingAtNextBlock = true;
    controlsRead = false; // the first block hands everything on afresh
}

void AudioEngine::prepareModules()
{
    synthVoice.prepare (sampleRate, blockSize);
    drumKit.prepare (sampleRate, blockSize);
    synthDistortion.prepare (sampleRate, blockSize);
    mixer.prepare (sampleRate, blockSize);
    trackBuffer.clear();
    trackWritten.fill (0);
}

void AudioEngine::warmUp()
{
    // A first block would otherwise run code and read tables the processor has not touched since it was loaded, at
    // up to twice a steady block's cost. Every voice and the mix play one short block into scratch here; the prepare
    // that follows starts them all afresh, so what is heard does not change. The synth warms up on a voice of its
    // own, since a voice remembers its last note across prepare; the kit puts its voices back as they were, since
    // its noise runs on from one hit to the next, also across prepare.
    const int length = std::min (blockSize, 256);

    // Handing every setting on once runs the exponentials and caches the first block would otherwise meet cold.
    updateParameters();
    warmUpVoice.prepare (sampleRate, blockSize);
    synthMidi.clear();
    synthMidi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127), 0);
    warmUpVoice.render (trackBuffer.getWritePointer (0), length, synthMidi, 0);
    synthMidi.clear();

    drumKit.warmUp (trackBuffer.getWritePointer (1), trackBuffer.getWritePointer (2), trackBuffer.getWritePointer (3),
                    trackBuffer.getWritePointer (4), trackBuffer.getWritePointer (5), trackBuffer.getWritePointer (6),
                    trackBuffer.getWritePointer (7), length);

    trackWritten.fill (length);
    mixTracks (warmUpOutput, length);
}

void AudioEngine::reset()
{
    controlsRead = false;
    synthVoice.reset();
    drumKit.reset();
    synthDistortion.reset();
    mixer.reset();
}

bool AudioEngine::controlsStandStill() noexcept
{
    const auto moves = controlMoves.count.load (std::memory_order_acquire);
    const auto tempo = clock.getTempo();
    const auto still = controlsRead && moves == lastControlMoves
                    && std::bit_cast<uint64_t> (tempo) == std::bit_cast<uint64_t> (lastTempo);
    lastControlMoves = moves;
    lastTempo = tempo;
    controlsRead = true;
    return still;
}

void AudioEngine::updateParameters() noexcept
{
    clock.tempo = juce::jlimit (20.0, 400.0, (double) bpmParameter->load());
    clock.swing = juce::jlimit (0.5f, 0.75f, swingParameter->load() / 100.0f);

    // The knobs mostly stand still, and most blocks at small buffer sizes would only put every setting below where
    // it already is.
    if (controlsStandStill())
        return;

    const auto& synth = synthParameters;
    synthVoice.setSettings ({ .waveform = static_cast<int> (synth.waveform->load()),
                              .tune = synth.tune->load(),
                              .pulseWidth = synth.pulseWidth->load(),
                              .cutoff = synth.cutoff->load(),
                              .resonance = synth.resonance->load(),
                              .drive = synth.drive->load(),
                              .envMod = synth.envMod->load(),
                              .attack = synth.attack->load(),
                              .decay = synth.decay->load(),
                              .sustain = synth.sustain->load(),
                              .release = synth.release->load(),
                              .accentLevel = synth.accentLevel->load(),
                              .slideTime = synth.slideTime->load() });

    const float distortion = synthDistParameter->load();
    synthDistortion.setDrive (juce::jmax (1.0f, 1.0f + 24.0f * distortion));
    synthDistortion.setMix (juce::jmin (4.0f * distortion, 1.0f));

    Mixer::Settings mix;
    for (size_t j = 0; j < stripParameters.size(); ++j)
    {
        const auto& source = stripParameters[j];
        auto& strip = mix.strips[j];
        strip.gain = juce::jlimit (0.0f, 2.0f, stripGains[j] (source.volume->load()));
        strip.pan = juce::jlimit (-1.0f, 1.0f, source.pan->load());
        strip.mute = source.mute->load() > 0.5f;
        strip.solo = source.solo->load() > 0.5f;
        strip.reverbSend = juce::jlimit (0.0f, 1.0f, source.reverbSend->load());
        strip.delaySend = juce::jlimit (0.0f, 1.0f, source.delaySend->load());
    }

    mix.reverbRoomSize = juce::jlimit (0.0f, 1.0f, reverbSizeParameter->load());
    mix.reverbDamping = juce::jlimit (0.0f, 1.0f, reverbDampParameter->load());

    // The published tempo is the host's while synchronised, so echoes stay on the host's grid.
    const auto delayIndex = (size_t) juce::jlimit (0, 5, (int) delayTimeParameter->load());
    const double secondsPerBeat = 60.0 / juce::jmax (clock.getTempo(), 1.0);
    mix.delayTime = juce::jlimit (0.001f, 2.0f, (float) (secondsPerBeat * delayTimeQuarterNotes[delayIndex]));
    mix.delayFeedback = juce::jlimit (0.0f, 0.95f, delayFeedbackParameter->load());

    mix.masterGain = masterGain (masterVolumeParameter->load());
    mixer.setSettings (mix);

    for (size_t i = 0; i < drumVoiceParameters.size(); ++i)
    {
        const auto& voice = drumVoiceParameters[i];
        const DrumKit::VoiceSettings settings {
            .tune = juce::jlimit (-12.0f, 12.0f, voice.tune->load()),
            .decay = juce::jlimit (0.0f, 1.0f, voice.decay->load()),
            .gain = juce::jlimit (0.0f, 2.0f, drumGains[i] (voice.level->load())),
            .tone = voice.tone != nullptr ? juce::jlimit (0.0f, 1.0f, voice.tone->load()) : 0.5f
        };

        // The knobs mostly stand still; the kit hears of them only when one moves.
        const auto instrument = static_cast<DrumInstrument> (i);
        const auto& current = drumKit.getVoiceSettings (instrument);
        if (! (sameBits (settings.tune, current.tune) && sameBits (settings.decay, current.decay)
               && sameBits (settings.gain, current.gain) && sameBits (settings.tone, current.tone)))
            drumKit.setVoiceSettings (instrument, settings);
    }
}

void AudioEngine::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const TransportInfo& transport)
{
    const int numSamples = buffer.getNumSamples();

    // The mixer writes the first two channels whole; only the others need clearing.
    if (buffer.getNumChannels() < 2 || numSamples == 0)
    {
        buffer.clear();
        midi.clear();
        return;
    }
    if (! buffer.hasBeenCleared())
        for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, numSamples);

    // A load put in place at a bar line reads its own values until the parameter tree holds them too.
    if (stagedInUse.load (std::memory_order_relaxed) && getStagedLoad() == StagedLoad::idle)
        readStagedValues (false);

    // While the transport stands an edit is taken at once; while it plays, at the next step.
    if (! clock.isPlaying())
        takePublishedPatterns();

    // A controller turned sets its parameter before the block reads the parameters, as a knob would.
    if (midiLearn.handleControllers (midi))
        controlMoves.count.fetch_add (1, std::memory_order_release);

    updateParameters();

    if (std::exchange (snapSmoothingAtNextBlock, false))
    {
        synthVoice.snapSmoothing();
        synthDistortion.snapSmoothing();
        mixer.snapSmoothing();
    }

    synthMidi.clear();
    drumMidi.clear();
    numProgramChanges = 0;
    nextProgramChange = 0;
    for (const auto metadata : midi)
    {
        // Read the status byte directly: building a MidiMessage for a long system-exclusive event would allocate.
        const auto status = metadata.numBytes > 0 ? metadata.data[0] : 0;
        const bool isChannelMessage = status >= 0x80 && status < 0xf0;
        auto& destination = isChannelMessage && (status & 0x0f) == 9 ? drumMidi : synthMidi;
        destination.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

        // Program change n on any channel picks pattern n, as a click in the pattern grid would.
        if ((status & 0xf0) == 0xc0 && metadata.numBytes >= 2 && metadata.data[1] < PatternBank::numPatterns)
        {
            if (numProgramChanges == maxProgramChanges)
                std::move (programChanges.begin() + 1, programChanges.end(), programChanges.begin());
            else
                ++numProgramChanges;
            programChanges[(size_t) numProgramChanges - 1] = { metadata.samplePosition, (int) metadata.data[1] };
        }
    }

    const auto previews = takePending (pendingDrumTriggers, 0);
    for (int i = 0; i < numDrumInstruments; ++i)
        if ((previews & (1 << i)) != 0)
            drumKit.trigger (static_cast<DrumInstrument> (i), 1.0f, 0.0f, 0.5f);

    playSynthPreview (numSamples);
    sequencerMidi.beginBlock();

    // Blocks longer than prepared are played in pieces, each seeing the host position at its own first sample.
    bool silent = true;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        auto subTransport = transport;
        subTransport.ppqPosition += start * transport.hostBpm / (sampleRate * 60.0);
        silent = renderSubBlock (buffer, start, juce::jmin (blockSize, numSamples - start), subTransport) && silent;
    }

    handOutMidi (midi);

    if (silent)
        return; // +0 on the mix channels, the others cleared or strips' own: nothing to guard against

    // Last line of defence for the speakers: nothing that is not a number, nothing beyond full scale. The channels
    // after the first two are cleared or carry strips of their own, which the mixer keeps to numbers.
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, &samples[i], sizeof (bits));
            samples[i] = (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : juce::jlimit (-1.0f, 1.0f, samples[i]);
        }
    }
}

bool AudioEngine::renderSubBlock (juce::AudioBuffer<float>& output, int start, int length,
                                  const TransportInfo& transport) noexcept
{
    clock.process (length, transport);
    sequencerMidi.setPosition (start);
    if (clock.stoppedThisBlock)
    {
        synthStepPlayer.onTransportStop();
        songPlayer.onTransportStop();
        sequencerMidi.endAllNotes();
        stepStarted = false;
    }
    if (clock.stoppedThisBlock || ! clock.isPlaying())
        drumRatchets.clear();
    const bool hostSynced = clock.isHostSynced();

    // Only what the last sub-block wrote needs clearing; a silent kit wrote nothing.
    for (size_t channel = 0; channel < Mixer::numStrips; ++channel)
        std::fill_n (trackBuffer.getWritePointer ((int) channel), std::exchange (trackWritten[channel], 0), 0.0f);

    // Walk the sub-block from event to event so every note and hit starts on its own sample.
    int eventIndex = 0;
    auto drumEvent = drumMidi.findNextSamplePosition (start);
    const auto drumEnd = drumMidi.cend();
    int from = 0;

    for (;;)
    {
        int to = length;
        if (eventIndex < clock.eventCount)
            to = juce::jmin (to, (int) clock.events[(size_t) eventIndex].sampleOffset);
        if (drumEvent != drumEnd)
            to = juce::jmin (to, juce::jmax (from, (*drumEvent).samplePosition - start));
        to = juce::jmin (to, nextRatchetOffset (from, length));

        if (to > from)
            renderVoices (start, from, to);

        if (to >= length)
            break;

        from = to;
        sequencerMidi.setPosition (start + to);

        // A program change on the very sample of a bar line counts for that bar.
        applyProgramChanges (start + to + 1);

        // The last hits of a roll come before the next step, which starts new ones.
        playRatchetsUpTo (to);

        for (; eventIndex < clock.eventCount && clock.events[(size_t) eventIndex].sampleOffset <= to; ++eventIndex)
        {
            const auto& event = clock.events[(size_t) eventIndex];
            if (event.kind == StepEventKind::StepStart)
            {
                takePublishedPatterns();
                takeStagedLoadAt (event.step);
            }
            const auto pattern = songPlayer.patternForStep (event.step, hostSynced);
            const auto runStart = songPlayer.getRunStart();
            synthStepPlayer.onStepEvent (event, pattern, runStart);
            if (event.kind == StepEventKind::StepStart)
                drumStepPlayer.onStepEvent (event, pattern, runStart);
        }

        for (; drumEvent != drumEnd && (*drumEvent).samplePosition - start <= to; ++drumEvent)
        {
            const auto metadata = *drumEvent;
            const bool isNoteOn = metadata.numBytes >= 3 && (metadata.data[0] & 0xf0) == 0x90 && metadata.data[2] > 0;
            if (! isNoteOn)
                continue;

            const auto instrument = drumNoteMap[(size_t) (metadata.data[1] & 0x7f)];
            if (instrument >= 0)
                drumKit.trigger (static_cast<DrumInstrument> (instrument),
                                 juce::jlimit (0.0f, 1.0f, (float) metadata.data[2] / 127.0f), 0.0f, 0.5f);
        }
    }

    applyProgramChanges (start + length);
    if (clock.isPlaying())
        sequencerMidi.endSubBlock (start, length);

    float* outputChannels[] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
    juce::AudioBuffer<float> outputView (outputChannels, 2, length);

    Mixer::StripOutputs stripOutputs;
    bool anyOwnOutput = false;
    for (size_t j = 0; j < stripOutputChannels.size(); ++j)
    {
        const auto first = stripOutputChannels[j];
        if (first < 2 || first + 1 >= output.getNumChannels())
            continue;
        stripOutputs.left[j] = output.getWritePointer (first, start);
        stripOutputs.right[j] = output.getWritePointer (first + 1, start);
        anyOwnOutput = true;
    }

    return mixTracks (outputView, length, anyOwnOutput ? &stripOutputs : nullptr);
}

bool AudioEngine::mixTracks (juce::AudioBuffer<float>& output, int length, const Mixer::StripOutputs* stripOutputs) noexcept
{
    juce::AudioBuffer<float> synthTrack (trackBuffer.getArrayOfWritePointers(), 1, length);
    synthDistortion.process (synthTrack);
    trackWritten[0] = length;

    // A track nothing wrote to is silence, which the mixer need not look through.
    Mixer::Tracks tracks;
    for (size_t channel = 0; channel < Mixer::numStrips; ++channel)
    {
        tracks.buffers[channel] = trackWritten[channel] > 0 ? trackBuffer.getReadPointer ((int) channel) : nullptr;
        tracks.lengths[channel] = length;
    }
    const auto silent = mixer.process (tracks, output, length, stripOutputs);
    if (meters.isWatched())
        meters.measure (mixer, tracks, output, length);
    return silent;
}

void AudioEngine::handOutMidi (juce::MidiBuffer& midi) noexcept
{
    const auto enabled = midiOutEnabled.load (std::memory_order_relaxed);

    // Switched off: what still sounds ends now, as a host would otherwise hold it for ever.
    if (! enabled && std::exchange (midiOutWasEnabled, false))
    {
        sequencerMidi.setPosition (0);
        sequencerMidi.endAllNotes();
        midi.clear();
        midi.addEvents (sequencerMidi.getEvents(), 0, -1, 0);
        return;
    }

    midi.clear();
    if (enabled)
        midi.addEvents (sequencerMidi.getEvents(), 0, -1, 0);
    midiOutWasEnabled = enabled;
}

void AudioEngine::renderVoices (int start, int from, int to) noexcept
{
    const int count = to - from;
    synthVoice.render (trackBuffer.getWritePointer (0, from), count, synthMidi, start + from);

    // A kit with no voice sounding would add nothing to its tracks.
    bool drumsSounding = false;
    for (int i = 0; i < numDrumInstruments && ! drumsSounding; ++i)
        drumsSounding = drumKit.isSounding (static_cast<DrumInstrument> (i));
    if (! drumsSounding)
        return;

    for (size_t channel = 1; channel < Mixer::numStrips; ++channel)
        trackWritten[channel] = to;
    drumKit.render (trackBuffer.getWritePointer (1, from), trackBuffer.getWritePointer (2, from),
                    trackBuffer.getWritePointer (3, from), trackBuffer.getWritePointer (4, from),
                    trackBuffer.getWritePointer (5, from), trackBuffer.getWritePointer (6, from),
                    trackBuffer.getWritePointer (7, from), count);
}

int AudioEngine::nextRatchetOffset (int from, int length) const noexcept
{
    int64_t next = length;
    for (const auto& roll : drumRatchets.rolls)
        if (roll.isPending())
            next = std::min (next, std::max ((int64_t) from, clock.sampleOffsetOf (roll.nextHitTime())));
    return (int) next;
}

void AudioEngine::playRatchetsUpTo (int to) noexcept
{
    for (auto& roll : drumRatchets.rolls)
    {
        for (; roll.isPending() && clock.sampleOffsetOf (roll.nextHitTime()) <= to; ++roll.next)
        {
            drumKit.trigger (roll.instrument, roll.level, roll.tuning, roll.decay);
            sequencerMidi.drumHit (roll.instrument, roll.level, roll.hitEnd (roll.next));
        }
    }
}

void AudioEngine::applyProgramChanges (int end) noexcept
{
    for (; nextProgramChange < numProgramChanges && programChanges[(size_t) nextProgramChange].position < end;
         ++nextProgramChange)
        songPlayer.selectPattern (programChanges[(size_t) nextProgramChange].pattern);
}

void AudioEngine::playSynthPreview (int numSamples) noexcept
{
    // The preview's time is counted in whole blocks: a quarter second, give or take one block.
    if (synthPreviewSamplesLeft > 0)
    {
        synthPreviewSamplesLeft -= numSamples;

        // Only the preview's own note: not one the sequencer or MIDI has taken over meanwhile.
        if (synthPreviewSamplesLeft <= 0 && ! synthStepPlayer.isNoteActive() && synthVoice.getHeldCount() == 0)
            synthVoice.releaseNote();
    }

    const auto preview = takePending (pendingSynthPreview, -1);
    if (preview < 0 || clock.isPlaying() || synthStepPlayer.isNoteActive() || synthVoice.getHeldCount() > 0)
        return;

    synthVoice.startNote (preview & 127, false, (preview & 128) != 0);
    synthPreviewSamplesLeft = juce::jmax (1, (int) (sampleRate * 0.25));
}

void AudioEngine::triggerSynthPreview (int note, bool accent) noexcept
{
    if (note >= 0 && note <= 127)
        pendingSynthPreview.store (note | (accent ? 128 : 0));
}

void AudioEngine::triggerDrumPreview (DrumInstrument instrument) noexcept
{
    const auto value = static_cast<int32_t> (instrument);
    if (value >= 0 && value < numDrumInstruments)
        pendingDrumTriggers.fetch_or (int32_t { 1 } << value);
}

bool AudioEngine::canStageLoad() const noexcept
{
    return getStagedLoad() == StagedLoad::idle && ! stagedInUse.load (std::memory_order_acquire);
}

void AudioEngine::setStagedValue (const juce::RangedAudioParameter& parameter, float value) noexcept
{
    const auto index = parameter.getParameterIndex();
    if (index >= 0 && index < tree.processor.getParameters().size())
        stagedValues[(size_t) index].store (value, std::memory_order_relaxed);
}

void AudioEngine::armStagedLoad (bool withPatterns, PlayMode mode, int selectedPattern) noexcept
{
    stagedWithPatterns = withPatterns;
    stagedMode = mode;
    stagedSelected = std::clamp (selectedPattern, 0, PatternBank::numPatterns - 1);
    stagedLoad.store (StagedLoad::armed, std::memory_order_release);
}

bool AudioEngine::cancelStagedLoad() noexcept
{
    auto expected = StagedLoad::armed;
    return stagedLoad.compare_exchange_strong (expected, StagedLoad::idle, std::memory_order_acq_rel);
}

void AudioEngine::releaseStagedLoad() noexcept
{
    auto expected = StagedLoad::committed;
    stagedLoad.compare_exchange_strong (expected, StagedLoad::idle, std::memory_order_acq_rel);
}

void AudioEngine::takePublishedPatterns() noexcept
{
    const auto staged = stagedLoad.load (std::memory_order_acquire);
    if (staged == StagedLoad::committing || staged == StagedLoad::committed || ! snapshots.take())
        return;

    const auto& playing = snapshots.playing();
    synthStepPlayer.setPatterns (playing);
    drumStepPlayer.bank = &playing;
    songPlayer.setPatterns (playing);
}

void AudioEngine::takeStagedLoadAt (int64_t step) noexcept
{
    // A step before the last one is a host jumping back (a loop): that too starts a bar afresh.
    constexpr int64_t stepsPerBar = PatternBank::stepsPerBar;
    const bool barLine = ! stepStarted || step < lastStepStart
                         || floorDiv (step, stepsPerBar) != floorDiv (lastStepStart, stepsPerBar);
    lastStepStart = step;
    stepStarted = true;

    auto expected = StagedLoad::armed;
    if (! barLine || stagedLoad.load (std::memory_order_relaxed) != StagedLoad::armed
        || ! stagedLoad.compare_exchange_strong (expected, StagedLoad::committing, std::memory_order_acquire))
        return;

    if (stagedWithPatterns)
    {
        snapshots.playingForWrite().copyFrom (stagedPatterns);
        songPlayer.setMode (stagedMode);
        songPlayer.selectPattern (stagedSelected);
        songPlayer.startAfresh();
    }

    readStagedValues (true);
    updateParameters();
    stagedLoad.store (StagedLoad::committed, std::memory_order_release);
}

void AudioEngine::readStagedValues (bool staged) noexcept
{
    const auto& handles = staged ? stagedHandles : parameterHandles;
    for (size_t i = 0; i < handleSlots.size(); ++i)
        *handleSlots[i] = handles[i];

    stagedInUse.store (staged, std::memory_order_release);
    controlsRead = false; // every setting is handed on afresh from the other values
}

#pragma once

#include "dsp/Distortion.h"
#include "dsp/SynthVoice.h"
#include "engine/DrumInstrument.h"
#include "engine/DrumKit.h"
#include "engine/DrumStepPlayer.h"
#include "engine/LevelMeters.h"
#include "engine/MidiLearn.h"
#include "engine/Mixer.h"
#include "engine/ParameterReferences.h"
#include "engine/SequencerMidiOut.h"
#include "engine/SynthStepPlayer.h"
#include "sequencer/PatternBank.h"
#include "sequencer/PatternSnapshots.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/PatternNames.h"
#include "sequencer/SongPlayer.h"
#include "sequencer/TransportInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Everything that sounds. Owned by the processor; prepare, reset and render run on the audio side.
class AudioEngine
{
public:
    // Fetches the tree's raw value of every parameter it reads, once, and listens to every parameter of the tree,
    // which must outlive the engine.
    AudioEngine (juce::AudioProcessorValueTreeState& tree, const ParameterReferences& parameters);
    ~AudioEngine();

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const TransportInfo& transport);

    // Strips that play on outputs of their own (see Mixer::StripOutputs): for each strip the first of the two
    // channels of the host buffer it plays on, or -1 to stay in the mix. Audio side, before a block; a pair the
    // buffer does not have keeps its strip in the mix.
    void setStripOutputChannels (const std::array<int, Mixer::numStrips>& firstChannels) noexcept
    {
        stripOutputChannels = firstChannels;
    }

    // Whether render leaves the sequencer's notes in the block's MIDI buffer for the host (see SequencerMidiOut),
    // instead of an empty buffer; the MIDI that came in is never passed on. Any thread; notes sounding when it is
    // switched off end at the start of the next block.
    void setMidiOutEnabled (bool enabled) noexcept { midiOutEnabled.store (enabled); }

    // Controllers mapped to parameters; the engine applies them at the start of every block.
    MidiLearn& getMidiLearn() noexcept { return midiLearn; }

    // Look-ahead of the master limiter in samples; valid after prepare.
    int getLimiterLookahead() const noexcept { return mixer.getLimiterLookahead(); }

    // Message thread: play the instrument once at the start of the next block.
    void triggerDrumPreview (DrumInstrument instrument) noexcept;

    // Message thread: play a note on the synth for a quarter of a second from the start of the next block, so an
    // edited step is heard while the transport stands. Ignored while the sequencer runs; a newer note replaces one
    // not yet played.
    void triggerSynthPreview (int note, bool accent) noexcept;

    // The one transport, and the patterns the message thread edits (the session's model). The audio thread never
    // reads this bank: it plays the copy last handed over by publishPatterns.
    SequencerClock& getClock() noexcept { return clock; }
    PatternBank& getPatternBank() noexcept { return patternBank; }

    // Message thread: the bank as it is now, whole, for the audio thread to play from its next step on (at once while
    // the transport stands). Every edit ends with this; the session does it for the window's edits.
    void publishPatterns() noexcept { snapshots.publish (patternBank); }

    // Audio thread (or a test between blocks): the patterns playing.
    const PatternBank& getPlayingPatterns() const noexcept { return snapshots.playing(); }

    // Which pattern plays: the selected one or the song, chosen at bar lines.
    SongPlayer& getSongPlayer() noexcept { return songPlayer; }

    // The names of the patterns; message thread only, saved with the patterns.
    PatternNames& getPatternNames() noexcept { return patternNames; }

    // The mixer's levels and the limiter's gain reduction, measured only while a window watches.
    LevelMeters& getMeters() noexcept { return meters; }

    // A whole state that takes over at the next bar line while the sequencer plays (a preset picked while playing).
    // The message thread fills the staged patterns and values while the load is idle and nothing reads them, then
    // arms it; at the first step of the next bar the audio thread copies the patterns into the bank and reads the
    // staged values instead of the parameters', until the message thread has given the parameter tree the same
    // values and released it. Between those the sound does not change.
    enum class StagedLoad : int32_t
    {
        idle,
        armed,      // waiting for the bar line
        committing, // being put in place by the audio thread
        committed,  // in place; the parameter tree still has to follow
    };

    // Message thread, while the load is idle and not in use.
    bool canStageLoad() const noexcept;
    PatternBank& getStagedPatterns() noexcept { return stagedPatterns; }
    void setStagedValue (const juce::RangedAudioParameter& parameter, float value) noexcept;
    // `withPatterns`: the staged bank, mode and selected pattern take over too; otherwise only the values do.
    void armStagedLoad (bool withPatterns, PlayMode mode, int selectedPattern) noexcept;

    // Message thread: an armed load back to idle before the bar line; false when the audio thread has taken it.
    bool cancelStagedLoad() noexcept;
    // Message thread: once the parameter tree holds the staged values.
    void releaseStagedLoad() noexcept;
    StagedLoad getStagedLoad() const noexcept { return stagedLoad.load (std::memory_order_acquire); }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    // For tests and tools that look inside the running engine.
    const Mixer& getMixer() const noexcept { return mixer; }
    Mixer& getMixer() noexcept { return mixer; }
    const SynthVoice& getSynthVoice() const noexcept { return synthVoice; }
    const Distortion& getSynthDistortion() const noexcept { return synthDistortion; }
    const DrumKit& getDrumKit() const noexcept { return drumKit; }

private:
    // Prepares the voices, the insert and the mixer, which silences them all.
    void prepareModules();

    // Plays every kind of voice and the mix once into scratch, so that the first block after prepare finds them warm.
    void warmUp();

    // Pushes the block's parameter values into the modules; audio side, once per host block and in prepare.
    void updateParameters() noexcept;

    // Releases a previewed synth note whose time is up, and starts a newly requested one. Audio side, per host block.
    void playSynthPreview (int numSamples) noexcept;

    // One piece of at most blockSize samples starting at sample start of the host block; the transport's position
    // is already advanced to that sample. True when the piece is +0 throughout (see Mixer::process).
    bool renderSubBlock (juce::AudioBuffer<float>& output, int start, int length,
                         const TransportInfo& transport) noexcept;

    // The synth's insert over its track, then the first `length` samples of the tracks mixed into output;
    // true when the mix is +0 throughout (see Mixer::process).
    bool mixTracks (juce::AudioBuffer<float>& output, int length, const Mixer::StripOutputs* stripOutputs = nullptr) noexcept;

    // The sequencer's MIDI of the block for the host, in place of what came in.
    void handOutMidi (juce::MidiBuffer& midi) noexcept;

    // Voices from sample `from` to `to` of the current sub-block; start is the sub-block's place in the host block.
    void renderVoices (int start, int from, int to) noexcept;

    // Where the next pending roll hit falls in the current sub-block (from `from` on), or `length` if none does.
    int nextRatchetOffset (int from, int length) const noexcept;
    // Plays every pending roll hit up to and including sample `to` of the current sub-block.
    void playRatchetsUpTo (int to) noexcept;

    // Program changes of the host block with a sample position before `end`, from the next one not yet applied.
    void applyProgramChanges (int end) noexcept;

    // The patterns published last become the ones playing, unless a whole state put in place at a bar line still
    // waits for the message thread to make them its own.
    void takePublishedPatterns() noexcept;

    // At every step start: puts an armed load in place when the step begins a bar.
    void takeStagedLoadAt (int64_t step) noexcept;
    // Points the handles the blocks read at the staged values, or back at the parameters'.
    void readStagedValues (bool staged) noexcept;

    double sampleRate = 44100.0;
    int blockSize = 512;

    SequencerClock clock;
    juce::MidiBuffer synthMidi;
    juce::MidiBuffer drumMidi;
    SynthVoice synthVoice;
    DrumKit drumKit;
    SynthVoice warmUpVoice; // only ever plays in warmUp
    SynthStepPlayer synthStepPlayer;
    DrumStepPlayer drumStepPlayer;
    DrumRatchets drumRatchets;
    PatternBank patternBank; // the message thread's
    PatternSnapshots snapshots;
    Distortion synthDistortion; // the synth track's insert
    SongPlayer songPlayer { patternBank };
    Mixer mixer;
    LevelMeters meters;
    PatternNames patternNames;
    juce::AudioBuffer<float> trackBuffer { Mixer::numStrips, 0 };
    juce::AudioBuffer<float> warmUpOutput { 2, 0 };
    std::array<int, Mixer::numStrips> trackWritten {}; // per track: the samples from 0 that may not be +0
    std::array<int, Mixer::numStrips> stripOutputChannels { -1, -1, -1, -1, -1, -1, -1, -1 };

    SequencerMidiOut sequencerMidi;
    std::atomic<bool> midiOutEnabled { false }; // any thread writes, audio thread reads
    bool midiOutWasEnabled = false;             // audio thread: as the last block found it

    // MIDI program changes 0..63 of the current host block (sample position, pattern), in order. A block with more
    // keeps the last ones, which are the ones that count.
    struct ProgramChange
    {
        int position;
        int pattern;
    };
    static constexpr int maxProgramChanges = 32;
    std::array<ProgramChange, maxProgramChanges> programChanges {};
    int numProgramChanges = 0;
    int nextProgramChange = 0;

    // Bit i set: trigger instrument i at the next block (message thread ORs, audio thread exchanges).
    std::atomic<int32_t> pendingDrumTriggers { 0 };

    // A synth note to preview: note number, plus 128 for an accent; -1 for none (message thread stores, audio thread
    // exchanges).
    std::atomic<int32_t> pendingSynthPreview { -1 };
    int synthPreviewSamplesLeft = 0; // audio thread: until the previewed note is released

    // Raw parameter values, fetched once; the parameter tree writes them, the audio thread reads.
    struct StripHandles
    {
        std::atomic<float>* volume;
        std::atomic<float>* pan;
        std::atomic<float>* mute;
        std::atomic<float>* solo;
        std::atomic<float>* reverbSend;
        std::atomic<float>* delaySend;
    };

    struct SynthHandles
    {
        std::atomic<float>* waveform;
        std::atomic<float>* tune;
        std::atomic<float>* pulseWidth;
        std::atomic<float>* cutoff;
        std::atomic<float>* resonance;
        std::atomic<float>* drive;
        std::atomic<float>* envMod;
        std::atomic<float>* attack;
        std::atomic<float>* decay;
        std::atomic<float>* sustain;
        std::atomic<float>* release;
        std::atomic<float>* accentLevel;
        std::atomic<float>* slideTime;
    };

    SynthHandles synthParameters {};
    std::atomic<float>* masterVolumeParameter = nullptr;
    std::atomic<float>* bpmParameter = nullptr;
    std::atomic<float>* swingParameter = nullptr;
    std::atomic<float>* synthDistParameter = nullptr;
    std::atomic<float>* reverbSizeParameter = nullptr;
    std::atomic<float>* reverbDampParameter = nullptr;
    std::atomic<float>* delayTimeParameter = nullptr;
    std::atomic<float>* delayFeedbackParameter = nullptr;
    std::array<StripHandles, Mixer::numStrips> stripParameters {};

    struct DrumVoiceHandles
    {
        std::atomic<float>* tune;
        std::atomic<float>* decay;
        std::atomic<float>* level;
        std::atomic<float>* tone; // none for a voice without a tone control
    };
    std::array<DrumVoiceHandles, numDrumInstruments> drumVoiceParameters {};

    // A volume control's gain, worked out again only when the control has moved.
    struct DecibelsToGain
    {
        float decibels = std::numeric_limits<float>::quiet_NaN();
        float gain = 0.0f;

        float operator() (float newDecibels) noexcept
        {
            if (std::bit_cast<uint32_t> (newDecibels) != std::bit_cast<uint32_t> (decibels))
            {
                decibels = newDecibels;
                // The bottom of every volume control means silence, not just very quiet.
                gain = decibels > -59.9f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
            }
            return gain;
        }
    };

    DecibelsToGain masterGain;
    std::array<DecibelsToGain, Mixer::numStrips> stripGains;
    std::array<DecibelsToGain, numDrumInstruments> drumGains;

    // Counts the moves of every control. The tree calls it on whichever thread moved one, once the raw value it
    // hands the engine is in place, so a block that finds the count where it was reads nothing new.
    struct ControlMoves final : juce::AudioProcessorValueTreeState::Listener
    {
        std::atomic<uint32_t> count { 0 };
        void parameterChanged (const juce::String&, float) override { count.fetch_add (1, std::memory_order_release); }
    };

    juce::AudioProcessorValueTreeState& tree;
    ControlMoves controlMoves;
    MidiLearn midiLearn { tree };

    // The count of moves and the published tempo as the last block found them (while controlsRead): a block that
    // finds both where they were has no setting to hand on that is not already in place.
    uint32_t lastControlMoves = 0;
    double lastTempo = 0.0;
    bool controlsRead = false;
    bool controlsStandStill() noexcept;

    // The load waiting for a bar line (see StagedLoad). The message thread writes the staged bank and values only
    // while the load is idle and stagedInUse is false; the audio thread reads them from the bar line until released.
    std::atomic<StagedLoad> stagedLoad { StagedLoad::idle };
    std::atomic<bool> stagedInUse { false }; // written by the audio thread
    PatternBank stagedPatterns;
    std::unique_ptr<std::atomic<float>[]> stagedValues; // by parameter index
    bool stagedWithPatterns = false;
    PlayMode stagedMode = PlayMode::Pattern;
    int stagedSelected = 0;

    // Every handle the blocks read, and what it points at for the parameters and for the staged values.
    std::vector<std::atomic<float>**> handleSlots;
    std::vector<std::atomic<float>*> parameterHandles, stagedHandles;

    // Audio thread: the step of the last step start, for finding the next bar line.
    int64_t lastStepStart = 0;
    bool stepStarted = false;

    // Set by prepare: the first block starts every smoother on the values it reads. Hosts often hand over the
    // values that a block is to start with only after prepare, with a restored state or with that block itself.
    bool snapSmoothingAtNextBlock = false;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};

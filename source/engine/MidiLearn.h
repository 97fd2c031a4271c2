#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A hardware controller's knobs on the instrument's controls: each MIDI controller number (CC 0..119, on any
// channel) can move one parameter. A controller that moves sets its parameter at the start of the block it arrives
// in, as the parameter's own knob would, so the engine's smoothing applies; the host and the window hear of the
// move shortly after, on the message thread. Learning: the next controller to move after startLearning is mapped
// to that parameter. The audio thread only reads the map and hands values on through atomics.
class MidiLearn : private juce::Timer
{
public:
    // 120..127 are the channel mode messages (all notes off and the like), not controllers to learn.
    static constexpr int numControllers = 120;

    // Every parameter of the tree's processor can be mapped; the tree must outlive this.
    explicit MidiLearn (juce::AudioProcessorValueTreeState& tree);
    ~MidiLearn() override;

    // Message thread -----------------------------------------------------------------------------------------------

    // The next controller that moves is mapped to the parameter, replacing whatever it moved before and whatever
    // moved the parameter before.
    void startLearning (juce::RangedAudioParameter& parameter);
    void stopLearning();
    juce::RangedAudioParameter* getLearningParameter() const noexcept;

    void map (int controller, juce::RangedAudioParameter& parameter);
    void forget (int controller);
    void forgetAll();

    // The controller that moves the parameter, or -1.
    int controllerFor (const juce::RangedAudioParameter& parameter) const noexcept;
    juce::RangedAudioParameter* parameterFor (int controller) const noexcept;

    // Every mapping, by controller number.
    std::vector<std::pair<int, juce::RangedAudioParameter*>> getMappings() const;

    // Called on the message thread after a mapping was learnt, made or forgotten, or learning stopped.
    std::function<void()> onChange;

    // Takes a controller heard while learning and tells the host and the window of every move controllers made.
    // A timer calls it while there is anything to do; tests call it directly.
    void handOnMoves();

    // A "MidiLearn" node of the mappings for the instrument's saved state, or an invalid tree when there are none,
    // so a state without any stays as it was.
    static inline const juce::Identifier type { "MidiLearn" };
    juce::ValueTree toTree() const;

    // From a host's saved state: its "MidiLearn" node replaces the mappings; without one there are none. A preset
    // file (its root has a "presetName") leaves them as they are: controllers belong to the setup, not the sound.
    // Unknown parameters and controllers out of range are skipped.
    void readFrom (const juce::ValueTree& state);

    // Audio thread -------------------------------------------------------------------------------------------------

    // Applies the block's controllers; true when a parameter moved. Takes no lock and allocates nothing.
    bool handleControllers (const juce::MidiBuffer& midi) noexcept;

private:
    void timerCallback() override;
    void updateTimer();
    int indexOf (const juce::RangedAudioParameter& parameter) const noexcept;

    juce::AudioProcessorValueTreeState& tree;
    std::vector<juce::RangedAudioParameter*> parameters; // index order of the processor's parameters
    std::vector<std::atomic<float>*> values;             // the raw value the engine reads, per parameter

    // Per controller the index of the parameter it moves, -1 for none. Message thread writes, audio thread reads.
    std::array<std::atomic<int32_t>, numControllers> parameterOf;
    std::atomic<int32_t> numMapped { 0 };

    std::atomic<int32_t> learning { -1 }; // parameter index being learnt; message thread writes
    std::atomic<int32_t> heard { -1 };    // controller heard while learning; audio thread writes, message takes

    // Per parameter: moved by a controller since the host last heard. Audio thread sets, message thread takes.
    std::unique_ptr<std::atomic<bool>[]> moved;

    // Parameters in a change gesture for the host, and how many timer ticks ago each last moved.
    std::vector<int> gestureTicks;

    JUCE_DECLARE_NON_COPYABLE (MidiLearn)
};

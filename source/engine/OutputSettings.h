#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>

// What a plug-in host gets from the instrument besides its main mix, kept in the host's project: whether the
// sequencer's notes go out as MIDI (on unless switched off), and which mixer strips play on outputs of their own
// (none unless switched on). Preset files leave it out. The message thread writes it; the audio thread reads it
// every block.
struct OutputSettings
{
    static inline const juce::Identifier type { "Outputs" };
    static inline const juce::Identifier midiOutProperty { "midiOut" };
    static inline const juce::Identifier stripsProperty { "strips" };

    std::atomic<bool> midiOut { true };

    // Bit j set: strip j (0 = SYNTH .. 7 = PERC) plays on its own output, when the host has that output enabled.
    std::atomic<uint32_t> ownOutputs { 0 };

    bool playsOnOwnOutput (int strip) const noexcept { return (ownOutputs.load() >> strip & 1u) != 0; }
    void setPlaysOnOwnOutput (int strip, bool own) noexcept;

    // An "Outputs" node for the saved state, or an invalid tree while everything is as it starts, so such a state
    // stays exactly as it was.
    juce::ValueTree toTree() const;

    // From a host's saved state: its "Outputs" node, or the defaults without one. A preset file (its root has a
    // "presetName") changes nothing.
    void readFrom (const juce::ValueTree& state);
};

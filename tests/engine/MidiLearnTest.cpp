#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

// A hardware controller's knobs on the instrument's controls: learnt from the next controller that moves, on any
// channel; kept in the host's project; applied on the audio thread from the block the controller moves in.

namespace
{
juce::MidiBuffer controller (int channel, int number, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), 17);
    return midi;
}

// The value the host sees, 0..1.
float hostValue (const juce::AudioProcessorParameter& parameter) { return parameter.getValue(); }

void play (OndrelProcessor& processor, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, 256);
    processor.processBlock (buffer, midi);
}
} // namespace

// Learn, save, reload, move: the controller that moves first after "MIDI learn" is the control's; its value moves
// the parameter's raw value in the block it arrives in, and the host's parameter right after; the mapping travels
// with the host's project into another instance, where the controller moves the control again.
TEST (MidiLearn, LearntControllerIsSavedWithTheStateAndMovesTheControlAfterAReload)
{
    PreparedProcessor p;
    auto& learn = p.processor->getEngine().getMidiLearn();
    auto& cutoff = p.params.filterCutoff;

    learn.startLearning (cutoff);
    EXPECT_EQ (learn.getLearningParameter(), &cutoff);
    play (*p.processor, controller (7, 74, 0));
    EXPECT_EQ (rawValue (*p.processor, cutoff), 500.0f) << "the controller that is learnt does not move the control yet";
    learn.handOnMoves();
    EXPECT_EQ (learn.controllerFor (cutoff), 74);
    EXPECT_EQ (learn.getLearningParameter(), nullptr);

    // Any channel; the whole range of the controller over the whole range of the knob.
    play (*p.processor, controller (1, 74, 127));
    EXPECT_EQ (rawValue (*p.processor, cutoff), 20000.0f);
    EXPECT_EQ (hostValue (cutoff), cutoff.convertTo0to1 (500.0f)) << "the host hears of it on the message thread";
    learn.handOnMoves();
    EXPECT_EQ (hostValue (cutoff), 1.0f);

    juce::MemoryBlock project;
    p.processor->getStateInformation (project);

    PreparedProcessor reloaded;
    reloaded.processor->setStateInformation (project.getData(), (int) project.getSize());
    auto& reloadedLearn = reloaded.processor->getEngine().getMidiLearn();
    EXPECT_EQ (reloadedLearn.controllerFor (reloaded.params.filterCutoff), 74);

    play (*reloaded.processor, controller (16, 74, 0));
    EXPECT_EQ (rawValue (*reloaded.processor, reloaded.params.filterCutoff), 20.0f);
    reloadedLearn.handOnMoves();
    EXPECT_EQ (hostValue (reloaded.params.filterCutoff), 0.0f);

    // Forgotten, it moves nothing; a preset loaded later keeps the mappings, a project without them has none.
    reloadedLearn.forget (74);
    play (*reloaded.processor, controller (1, 74, 127));
    EXPECT_EQ (rawValue (*reloaded.processor, reloaded.params.filterCutoff), 20.0f);

    auto preset = p.processor->createStateTree();
    preset.setProperty ("presetName", "A preset", nullptr);
    p.processor->setStateInformation (preset.toXmlString().toRawUTF8(), (int) preset.toXmlString().getNumBytesAsUTF8());
    EXPECT_EQ (learn.controllerFor (cutoff), 74);

    juce::MemoryBlock withoutMappings;
    reloaded.processor->getStateInformation (withoutMappings);
    p.processor->setStateInformation (withoutMappings.getData(), (int) withoutMappings.getSize());
    EXPECT_TRUE (learn.getMappings().empty());
}

// Each kind of control, as its knob or switch would set it: a switch is on from the controller's half-way up, a
// choice takes its nearest entry, a float snaps to the parameter's steps. A controller learnt for a second control
// leaves the first; a control learning a second controller leaves the first.
TEST (MidiLearn, ControllersSetEachKindOfParameterAsItsControlWould)
{
    PreparedProcessor p;
    auto& learn = p.processor->getEngine().getMidiLearn();
    auto& mute = p.params.strips[2].mute;
    auto& waveform = p.params.oscWaveform;
    auto& pan = p.params.strips[0].pan;
    learn.map (20, mute);
    learn.map (21, waveform);
    learn.map (22, pan);

    const struct
    {
        int controller, value;
        juce::RangedAudioParameter& parameter;
        float expected;
    } cases[] = {
        { 20, 63, mute, 0.0f },   { 20, 64, mute, 1.0f },     { 20, 0, mute, 0.0f },
        { 21, 127, waveform, 3.0f }, { 21, 42, waveform, 1.0f }, { 21, 0, waveform, 0.0f },
        { 22, 0, pan, -1.0f },    { 22, 127, pan, 1.0f },     { 22, 95, pan, 0.5f },
    };
    for (const auto& c : cases)
    {
        play (*p.processor, controller (3, c.controller, c.value));
        EXPECT_FLOAT_EQ (rawValue (*p.processor, c.parameter), c.expected) << "CC " << c.controller << " = " << c.value;
    }

    learn.map (20, waveform);
    EXPECT_EQ (learn.controllerFor (mute), -1);
    EXPECT_EQ (learn.controllerFor (waveform), 20);
    EXPECT_EQ (learn.parameterFor (21), nullptr);

    // The channel mode messages (all notes off and the like) are never learnt.
    learn.startLearning (pan);
    play (*p.processor, controller (1, 123, 0));
    learn.handOnMoves();
    EXPECT_EQ (learn.getLearningParameter(), &pan);
    learn.stopLearning();
}

// A controller turned as fast as it goes is smoothed as a knob is: the strip's gain glides to its new value.
TEST (MidiLearn, AControllerJumpOnAVolumeGlides)
{
    PreparedProcessor p;
    auto& learn = p.processor->getEngine().getMidiLearn();
    learn.map (7, p.params.strips[1].volume);

    play (*p.processor, controller (1, 7, 0));
    play (*p.processor);
    play (*p.processor);
    const auto& gain = p.processor->getEngine().getMixer().getStrip (1).gain;
    play (*p.processor, controller (1, 7, 127));
    EXPECT_FLOAT_EQ (gain.target, std::pow (10.0f, 6.0f / 20.0f));
    EXPECT_GT (gain.current, 0.0f);
    EXPECT_LT (gain.current, gain.target) << "it glides over the 10 ms of a strip's smoothing, not in one step";
}

// A project's mappings read as far as they make sense: a controller that is no number, or out of range, or a
// parameter the instrument does not have, is skipped, and the rest load.
TEST (MidiLearn, MalformedMappingsInAProjectAreSkipped)
{
    PreparedProcessor p;
    auto state = p.processor->createStateTree();
    juce::ValueTree mappings ("MidiLearn");
    for (const auto& [cc, parameter] : { std::pair { "74", "filter_cutoff" }, { "abc", "filter_resonance" },
                                         { "-1", "filter_drive" }, { "120", "swing" }, { "5", "no_such_control" },
                                         { "", "bpm" }, { "11", "master_volume" } })
    {
        juce::ValueTree entry ("Map");
        entry.setProperty ("cc", cc, nullptr);
        entry.setProperty ("parameter", parameter, nullptr);
        mappings.appendChild (entry, nullptr);
    }
    state.appendChild (mappings, nullptr);

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
    p.processor->setStateInformation (blob.getData(), (int) blob.getSize());

    const auto loaded = p.processor->getEngine().getMidiLearn().getMappings();
    ASSERT_EQ (loaded.size(), 2u);
    EXPECT_EQ (loaded[0].first, 11);
    EXPECT_EQ (loaded[0].second, &p.params.masterVolume);
    EXPECT_EQ (loaded[1].first, 74);
    EXPECT_EQ (loaded[1].second, &p.params.filterCutoff);
}

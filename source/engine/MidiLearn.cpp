/*
 * Maps MIDI controller numbers to the processor's parameters and moves those parameters from the
 * audio thread. The constructor collects each ranged parameter that has a raw value in the tree,
 * and a parameter's index is its position in parameters and values. parameterOf holds, per
 * controller, the index it moves. handleControllers, on the audio thread, writes the raw value and
 * flags the parameter in moved; handOnMoves, on the timer, turns a controller heard while learning
 * into a mapping and then tells the host of each flagged parameter inside a change gesture. Each
 * change to the map updates numMapped, updates the timer and calls onChange.
 */
#include "engine/MidiLearn.h"

#include <algorithm>

namespace
{
const juce::Identifier mapType { "Map" };
const juce::Identifier controllerProperty { "cc" };
const juce::Identifier parameterProperty { "parameter" };

// At 30 ticks a second gestureEndTicks is 10, so a gesture ends about a third of a second after
// the last move.
constexpr int timerHz = 30;

// A controller that has not moved for this many ticks ends its parameter's change gesture, so a host that records
// automation on touch sees one gesture per turn of the knob.
constexpr int gestureEndTicks = timerHz / 3;
} // namespace

MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // A parameter without a raw value in the tree is left out, so it can never be mapped and
        // indexOf returns -1 for it.
        auto* value = ranged != nullptr ? tree.getRawParameterValue (ranged->getParameterID()) : nullptr;
        if (value == nullptr)
            continue;

        parameters.push_back (ranged);
        values.push_back (value);
    }

    // Sized once here; the audio thread indexes these by parameter index and they never resize. A
    // gestureTicks entry of -1 means no gesture is open.
    moved = std::make_unique<std::atomic<bool>[]> (parameters.size());
    gestureTicks.assign (parameters.size(), -1);

    // The array has no initialiser, so every controller starts unmapped here.
    for (auto& entry : parameterOf)
        entry.store (-1);
}

MidiLearn::~MidiLearn() { stopTimer(); }

int MidiLearn::indexOf (const juce::RangedAudioParameter& parameter) const noexcept
{
    // Search by address; a parameter the constructor did not collect gives -1.
    const auto found = std::find (parameters.begin(), parameters.end(), &parameter);
    return found != parameters.end() ? (int) (found - parameters.begin()) : -1;
}

void MidiLearn::startLearning (juce::RangedAudioParameter& parameter)
{
    // Clearing heard first keeps a controller that moved before learning began from being taken.
    // An unknown parameter stores -1, leaving learning off.
    heard.store (-1);
    learning.store (indexOf (parameter));
    updateTimer();
    if (onChange)
        onChange();
}

void MidiLearn::stopLearning()
{
    // onChange runs only if learning was actually on.
    if (learning.exchange (-1) >= 0 && onChange)
        onChange();
    updateTimer();
}

juce::RangedAudioParameter* MidiLearn::getLearningParameter() const noexcept
{
    const auto index = learning.load();
    return index >= 0 ? parameters[(size_t) index] : nullptr;
}

void MidiLearn::map (int controller, juce::RangedAudioParameter& parameter)
{
    const auto index = indexOf (parameter);
    // An out-of-range controller or unknown parameter is ignored without calling onChange.
    if (controller < 0 || controller >= numControllers || index < 0)
        return;

    // One controller per parameter: the new one replaces the old.
    for (auto& entry : parameterOf)
        if (entry.load() == index)
            entry.store (-1);

    // This overwrites any earlier parameter of this controller, so that parameter becomes
    // unmapped. Example: CC 7 to a parameter held by CC 1 clears CC 1, and the count stays 1.
    parameterOf[(size_t) controller].store (index);
    // The count lets the audio thread skip a block cheaply when nothing is mapped.
    numMapped.store ((int32_t) getMappings().size());
    updateTimer();
    if (onChange)
        onChange();
}

void MidiLearn::forget (int controller)
{
    // exchange both clears the entry and shows whether it was mapped; an unmapped controller
    // returns without onChange.
    if (controller < 0 || controller >= numControllers || parameterOf[(size_t) controller].exchange (-1) < 0)
        return;

    numMapped.store ((int32_t) getMappings().size());
    updateTimer();
    if (onChange)
        onChange();
}

void MidiLearn::forgetAll()
{
    for (auto& entry : parameterOf)
        entry.store (-1);
    numMapped.store (0);
    updateTimer();
    if (onChange)
        onChange();
}

int MidiLearn::controllerFor (const juce::RangedAudioParameter& parameter) const noexcept
{
    const auto index = indexOf (parameter);
    // The index check ends the loop at once for an unknown parameter.
    for (int controller = 0; controller < numControllers && index >= 0; ++controller)
        if (parameterOf[(size_t) controller].load() == index)
            return controller;
    return -1;
}

juce::RangedAudioParameter* MidiLearn::parameterFor (int controller) const noexcept
{
    if (controller < 0 || controller >= numControllers)
        return nullptr;
    const auto index = parameterOf[(size_t) controller].load();
    return index >= 0 ? parameters[(size_t) index] : nullptr;
}

std::vector<std::pair<int, juce::RangedAudioParameter*>> MidiLearn::getMappings() const
{
    std::vector<std::pair<int, juce::RangedAudioParameter*>> mappings;
    for (int controller = 0; controller < numControllers; ++controller)
        if (auto* parameter = parameterFor (controller))
            mappings.emplace_back (controller, parameter);
    return mappings;
}

bool MidiLearn::handleControllers (const juce::MidiBuffer& midi) noexcept
{
    if (numMapped.load (std::memory_order_relaxed) == 0 && learning.load (std::memory_order_relaxed) < 0)
        return false;

    bool anyMoved = false;
    for (const auto metadata : midi)
    {
        // Only control changes with three bytes, on any channel, below controller 120 pass.
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0 || metadata.data[1] >= numControllers)
            continue;

        const auto controller = (int) metadata.data[1];
        // While learning, controllers are only recorded, never applied; the last one in the block
        // wins, so CC 3 then CC 5 leaves 5.
        if (learning.load (std::memory_order_relaxed) >= 0)
        {
            heard.store (controller);
            continue;
        }

        const auto index = parameterOf[(size_t) controller].load (std::memory_order_relaxed);
        if (index < 0)
            continue;

        // As the knob would set it: the controller's travel over the parameter's whole range, snapped to its steps.
        const auto* parameter = parameters[(size_t) index];
        // Example: data 64 gives 64 / 127 ≈ 0.504 of the parameter's range, converted to its raw
        // value and steps.
        values[(size_t) index]->store (parameter->convertFrom0to1 ((float) (metadata.data[2] & 0x7f) / 127.0f));
        // Release pairs with the acquire in handOnMoves, so the stored value is visible there.
        moved[(size_t) index].store (true, std::memory_order_release);
        anyMoved = true;
    }
    return anyMoved;
}

void MidiLearn::handOnMoves()
{
    if (const auto index = learning.load(); index >= 0)
    {
        if (const auto controller = heard.exchange (-1); controller >= 0)
        {
            // Learning is cleared before map so its onChange already sees learning stopped.
            learning.store (-1);
            map (controller, *parameters[(size_t) index]);
        }
    }

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        if (moved[i].exchange (false, std::memory_order_acquire))
        {
            // The first move opens a gesture; later moves only reset its quiet count.
            if (gestureTicks[i] < 0)
                parameter->beginChangeGesture();
            gestureTicks[i] = 0;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]->load()));
        }
        else if (gestureTicks[i] >= 0 && ++gestureTicks[i] >= gestureEndTicks)
        {
            // After 10 ticks without a move the count reaches gestureEndTicks and the gesture
            // ends.
            parameter->endChangeGesture();
            gestureTicks[i] = -1;
        }
    }

    // With no mappings, no learning and every gesture closed, the timer stops here.
    updateTimer();
}

void MidiLearn::timerCallback() { handOnMoves(); }

void MidiLearn::updateTimer()
{
    // Open gestures keep the timer running, so one open when the last mapping is forgotten still
    // ends.
    const auto busy = numMapped.load() > 0 || learning.load() >= 0
                   || std::any_of (gestureTicks.begin(), gestureTicks.end(), [] (int ticks) { return ticks >= 0; });
    if (busy && ! isTimerRunning())
        startTimerHz (timerHz);
    else if (! busy && isTimerRunning())
        stopTimer();
}

juce::ValueTree MidiLearn::toTree() const
{
    const auto mappings = getMappings();
    if (mappings.empty())
        return {};

    juce::ValueTree node (type);
    for (const auto& [controller, parameter] : mappings)
    {
        juce::ValueTree entry (mapType);
        entry.setProperty (controllerProperty, controller, nullptr);
        entry.setProperty (parameterProperty, parameter->getParameterID(), nullptr);
        node.appendChild (entry, nullptr);
    }
    return node;
}

void MidiLearn::readFrom (const juce::ValueTree& state)
{
    // A preset leaves the mappings untouched.
    if (state.hasProperty ("presetName"))
        return;

    const auto node = state.getChildWithName (type);
    // Cleared even when the node is missing; an invalid node has no children, so the state ends
    // with no mappings.
    for (auto& entry : parameterOf)
        entry.store (-1);

    for (const auto& entry : node)
    {
        if (! entry.hasType (mapType))
            continue;

        const auto text = entry.getProperty (controllerProperty).toString().trim();
        // Only one to three digits count: "064" gives 64, while "-1" or "7a" give -1 and are
        // skipped.
        const auto controller = text.isNotEmpty() && text.length() <= 3 && text.containsOnly ("0123456789") ? text.getIntValue() : -1;
        const auto id = entry.getProperty (parameterProperty).toString();
        const auto found = std::find_if (parameters.begin(), parameters.end(),
                                         [&id] (const auto* p) { return p->getParameterID() == id; });
        if (controller < 0 || controller >= numControllers || found == parameters.end())
            continue;

        // Same rule as map: one controller per parameter, the later entry winning.
        for (auto& other : parameterOf)
            if (other.load() == (int32_t) (found - parameters.begin()))
                other.store (-1);
        parameterOf[(size_t) controller].store ((int32_t) (found - parameters.begin()));
    }

    numMapped.store ((int32_t) getMappings().size());
    updateTimer();
    if (onChange)
        onChange();
}

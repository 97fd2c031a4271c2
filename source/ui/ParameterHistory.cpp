/*
 * Watches every parameter of the processor and turns each finished change into one step of the
 * edit history. A change reported outside a gesture becomes a step at once. Inside a gesture,
 * values are only remembered, and when the gesture ends one step runs from the value at its start
 * to the last one. While the history is busy, changes only update the remembered value, so they
 * add no step.
 */
#include "ui/ParameterHistory.h"

#include "engine/OndrelProcessor.h"
#include "session/EditSnapshot.h"

ParameterHistory::ParameterHistory (OndrelProcessor& p, EditHistory& h) : processor (p), history (h)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Both remembered values start at the current value, so the first report is compared
        // against it; a parameter that is not ranged gets a null pointer and never records a step.
        watched.push_back ({ ranged, parameter->getValue(), parameter->getValue(), false });
        parameter->addListener (this);
    }
}

ParameterHistory::~ParameterHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void ParameterHistory::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || parameterIndex < 0
        || parameterIndex >= (int) watched.size())
        return;

    auto& w = watched[(size_t) parameterIndex];
    const auto before = w.lastValue;
    w.lastValue = newValue;

    // A value typed into a box arrives without a gesture: it is a step of its own.
    if (! w.inGesture && ! history.isBusy() && before != newValue)
        recordStep (w, before, newValue);
}

void ParameterHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || parameterIndex < 0
        || parameterIndex >= (int) watched.size())
        return;

    auto& w = watched[(size_t) parameterIndex];
    if (gestureIsStarting)
    {
        w.inGesture = true;
        // A gesture with no value change between start and end records nothing, because
        // gestureStart then equals lastValue.
        w.gestureStart = w.lastValue;
        return;
    }

    w.inGesture = false;
    if (! history.isBusy() && w.gestureStart != w.lastValue)
        recordStep (w, w.gestureStart, w.lastValue);
}

void ParameterHistory::recordStep (Watched& w, float before, float after)
{
    if (w.parameter == nullptr)
        return;

    const auto id = w.parameter->getParameterID();
    history.record (w.parameter->getName (64), EditSnapshot::parameterAt (processor, id, before),
                    EditSnapshot::parameterAt (processor, id, after));
}

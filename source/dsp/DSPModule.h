#pragma once

// Common interface of every oscillator, filter, envelope, drum voice and effect, so the engine can
// prepare and silence them all in one sweep.
class DSPModule
{
public:
    virtual ~DSPModule() = default;

    // The block size is passed to every module; none needs it today.
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;

    // Back to silence without touching any setting.
    virtual void reset() = 0;
};

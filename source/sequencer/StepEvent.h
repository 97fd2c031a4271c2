#pragma once

#include <cstdint>

enum class StepEventKind : int32_t
{
    StepStart = 0, // a step begins
    GateEnd = 1    // half-way to the next step's start: an unslid note is released here
};

// One tick of the clock inside a block: where a step begins or where its gate ends.
struct StepEvent
{
    StepEventKind kind = StepEventKind::StepStart;
    int32_t sampleOffset = 0; // 0 <= offset < length of the block given to process
    int64_t step = 0;         // sixteenths since the transport origin; for a gate end, the step whose gate ends
};

#pragma once

#include "sequencer/Relaxed.h"

#include <cstdint>

struct SynthStep
{
    Relaxed<int32_t> note { 36 }; // before transposition, 0..127
    Relaxed<bool> gate { false }; // false is a rest
    Relaxed<bool> accent { false };
    Relaxed<bool> slide { false }; // hold into the next step and glide to its note
};

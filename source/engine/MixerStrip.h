#pragma once

#include "dsp/OnePoleSmoother.h"

// One channel of the mixer: the engine writes the targets and flags once per block.
struct MixerStrip
{
    OnePoleSmoother gain;       // linear, 0..2
    OnePoleSmoother pan;        // -1 left .. +1 right
    OnePoleSmoother reverbSend; // 0..1
    OnePoleSmoother delaySend;  // 0..1
    bool mute = false;
    bool solo = false;
};

#include "sequencer/PatternSnapshots.h"

PatternSnapshots::PatternSnapshots() : banks (std::make_unique<PatternBank[]> (3)) {}

void PatternSnapshots::publish (const PatternBank& bank) noexcept
{
    banks[(size_t) back].copyFrom (bank);
    // Release: the copy is complete before the audio thread can see the bank. Acquire: the bank given back is one the
    // audio thread has stopped reading.
    back = middle.exchange (back | fresh, std::memory_order_acq_rel) & indexMask;
}

bool PatternSnapshots::take() noexcept
{
    if ((middle.load (std::memory_order_relaxed) & fresh) == 0)
        return false;

    front = middle.exchange (front, std::memory_order_acq_rel) & indexMask;
    return true;
}

#pragma once

#include <atomic>

// Takes what the editor left in a slot for the audio thread and leaves `none` in its place. Something is rarely
// pending: a plain read first spares most blocks the locked exchange, which waits for all the block's stores to drain.
template <typename T>
T takePending (std::atomic<T>& slot, T none) noexcept
{
    return slot.load (std::memory_order_relaxed) != none ? slot.exchange (none) : none;
}

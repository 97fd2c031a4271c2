#pragma once

#include "sequencer/PatternBank.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Hands whole pattern banks from the message thread, which edits its own, to the audio thread, which plays another.
// Publishing copies the edited bank into a spare one and swaps it in with one atomic exchange; the audio thread takes
// the newest at a step and reads it, whole and unchanged, until it takes the next. Three banks made once, so neither
// side ever waits, allocates or frees: what the audio thread plays is always one edit's result, never half of two.
class PatternSnapshots
{
public:
    PatternSnapshots();

    // Message thread (one publisher at a time): the bank as it is now, for the audio thread's next take.
    void publish (const PatternBank& bank) noexcept;

    // Audio thread: the bank last published becomes the one playing; false, and nothing changes, when nothing new
    // was published since the last take.
    bool take() noexcept;

    // Audio thread: the bank playing. Only the audio thread writes it (a whole state put in place at a bar line).
    const PatternBank& playing() const noexcept { return banks[(size_t) front]; }
    PatternBank& playingForWrite() noexcept { return banks[(size_t) front]; }

private:
    static constexpr uint32_t indexMask = 3u, fresh = 4u;

    std::unique_ptr<PatternBank[]> banks;
    uint32_t front = 0; // audio thread
    uint32_t back = 1;  // message thread
    // The bank between them, with `fresh` set while it holds a publication not taken yet.
    std::atomic<uint32_t> middle { 2 };

    static_assert (std::atomic<uint32_t>::is_always_lock_free);
};

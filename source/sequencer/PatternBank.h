#pragma once

#include "sequencer/DrumPattern.h"
#include "sequencer/SynthPattern.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// Every sequence of the instrument: 64 synth and 64 drum patterns and the chain of pattern numbers, one per bar.
// Fixed size and lock-free: the message thread writes fields one at a time while the audio thread reads them.
class PatternBank
{
public:
    static constexpr int numPatterns = 64;
    static constexpr int maxChainLength = 256;

    PatternBank() = default;

    // Message thread. Every pattern back to default, chain {0}.
    void resetAll() noexcept;

    // Message thread. Keeps at most 256 entries, each clamped to 0..63; an empty list gives {0}.
    void setChain (const std::vector<int>& numbers) noexcept;

    int getChainLength() const noexcept { return chainLength.load(); }
    int getChainEntry (int index) const noexcept;

    // Audio thread. The pattern number of the bar that holds a global step; each chain entry lasts 16 steps.
    int patternNumberForStep (int64_t step) const noexcept;

    // The step a pattern of the given length plays at a global step. Counted from the transport origin, not the
    // bar, so short patterns drift across bar lines.
    static int stepInPattern (int64_t step, int32_t length) noexcept;

    std::array<SynthPattern, numPatterns> synthPatterns {};
    std::array<DrumPattern, numPatterns> drumPatterns {};

private:
    std::array<Relaxed<int32_t>, maxChainLength> chain {};

    // Dropped to 1 while the entries are rewritten, so a reader meanwhile only trusts entry 0.
    std::atomic<int32_t> chainLength { 1 };

    PatternBank (const PatternBank&) = delete;
    PatternBank& operator= (const PatternBank&) = delete;
};

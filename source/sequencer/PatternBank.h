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
    static_assert ((numPatterns & (numPatterns - 1)) == 0, "players take pattern numbers modulo 64 with a mask");
    static constexpr int maxChainLength = 256;
    static constexpr int stepsPerBar = 16;

    PatternBank() = default;

    // Message thread. Every pattern back to default, chain {0}.
    void resetAll() noexcept;

    // Message thread. Keeps at most 256 entries, each clamped to 0..63; an empty list gives {0}.
    void setChain (const std::vector<int>& numbers) noexcept;

    int getChainLength() const noexcept { return chainLength.load(); }
    int getChainEntry (int index) const noexcept;

    // Every pattern and the chain of another bank, for a whole state that takes over at a bar line: the audio thread
    // copies what the message thread prepared in a bank of its own, while nothing else writes this one.
    void copyFrom (const PatternBank& source) noexcept;

    // Audio thread. The whole chain as one setChain left it, for readers that must never mix two songs: false,
    // with `entries` partly overwritten but `length` and `sequence` untouched, while a rewrite is under way. The
    // sequence is that of the copy; equal sequences mean the same chain, so a reader need not copy again.
    bool copyChain (std::array<int32_t, maxChainLength>& entries, int32_t& length, uint32_t& sequence) const noexcept;
    uint32_t getChainSequence() const noexcept { return chainSequence.load (std::memory_order_acquire); }

    // Audio thread. The pattern number of the bar that holds a global step; each chain entry lasts 16 steps.
    int patternNumberForStep (int64_t step) const noexcept;

    // The step a pattern of the given length plays at a global step; the length is clamped to 1 .. numSteps, the
    // pattern's own step count. Counted from the transport origin, not the bar, so short patterns drift across bar lines.
    static int stepInPattern (int64_t step, int32_t length, int32_t numSteps) noexcept;

    std::array<SynthPattern, numPatterns> synthPatterns {};
    std::array<DrumPattern, numPatterns> drumPatterns {};

private:
    std::array<Relaxed<int32_t>, maxChainLength> chain {};

    // Dropped to 1 while the entries are rewritten, so a reader meanwhile only trusts entry 0.
    std::atomic<int32_t> chainLength { 1 };

    // Odd while setChain rewrites the entries; a whole-chain copy is good when it reads the same even value before
    // and after.
    std::atomic<uint32_t> chainSequence { 0 };

    PatternBank (const PatternBank&) = delete;
    PatternBank& operator= (const PatternBank&) = delete;
};

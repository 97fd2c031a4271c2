/*
 * Holds the patterns and the song chain, and maps global steps to chain entries and pattern steps.
 * setChain and copyFrom rewrite the chain in a fixed order: the counter goes odd, the length drops
 * to 1, the entries are written, the length is restored, and the counter goes even. copyChain
 * trusts a copy only if it sees the same even counter before and after it.
 */
#include "sequencer/PatternBank.h"

#include "sequencer/FloorDivision.h"

#include <algorithm>

void PatternBank::resetAll() noexcept
{
    for (auto& pattern : synthPatterns)
        pattern = SynthPattern {};

    for (auto& pattern : drumPatterns)
        pattern = DrumPattern {};

    static const std::vector<int> firstPatternOnly { 0 };
    setChain (firstPatternOnly);
}

void PatternBank::setChain (const std::vector<int>& numbers) noexcept
{
    // A list longer than 256 is cut to 256 entries. An empty list gives n = 1, and the loop writes
    // 0 into entry 0.
    const auto n = std::clamp (static_cast<int> (std::min<size_t> (numbers.size(), maxChainLength)), 1, maxChainLength);

    chainSequence.fetch_add (1, std::memory_order_relaxed);
    // Once the counter is odd, this fence makes any reader that sees a rewritten entry also see
    // the odd counter, so its check after copying fails.
    std::atomic_thread_fence (std::memory_order_release);
    chainLength.exchange (1);

    for (int i = 0; i < n; ++i)
        chain[(size_t) i] = numbers.empty() ? 0 : std::clamp (numbers[(size_t) i], 0, numPatterns - 1);

    chainLength.exchange (n);
    // Release ordering makes every entry and the length visible before the counter is even again,
    // as in 4 → 5 → 6.
    chainSequence.fetch_add (1, std::memory_order_release);
}

void PatternBank::copyFrom (const PatternBank& source) noexcept
{
    synthPatterns = source.synthPatterns;
    drumPatterns = source.drumPatterns;

    // As setChain writes it, so a reader never takes half of one song and half of the other.
    const auto n = std::clamp (source.chainLength.load(), 1, maxChainLength);
    chainSequence.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    chainLength.exchange (1);

    for (int i = 0; i < n; ++i)
        chain[(size_t) i] = source.chain[(size_t) i].load();

    chainLength.exchange (n);
    chainSequence.fetch_add (1, std::memory_order_release);
}

bool PatternBank::copyChain (std::array<int32_t, maxChainLength>& entries, int32_t& length,
                             uint32_t& sequence) const noexcept
{
    const auto before = chainSequence.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;

    const auto n = std::clamp (chainLength.load(), 1, maxChainLength);
    for (int i = 0; i < n; ++i)
        entries[(size_t) i] = chain[(size_t) i].load();

    // This fence keeps the entry loads before the second counter read. A changed counter means a
    // writer ran during the copy.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (chainSequence.load (std::memory_order_relaxed) != before)
        return false;

    length = n;
    sequence = before;
    return true;
}

int PatternBank::getChainEntry (int index) const noexcept
{
    return index >= 0 && index < maxChainLength ? chain[(size_t) index].load() : 0;
}

int PatternBank::patternNumberForStep (int64_t step) const noexcept
{
    // floorDiv places step -1 in bar -1. With a chain length of 3, floorMod gives position 2, the
    // last entry.
    const auto bar = floorDiv (step, stepsPerBar);
    // Both writers store only 1 or a value clamped to at least 1, so the modulo never divides by
    // zero.
    const auto length = chainLength.load();
    const auto position = floorMod (bar, length);
    // Taking the entry modulo 64 keeps any stored value a valid pattern number.
    return static_cast<int> (floorMod (chain[(size_t) position].load(), numPatterns));
}

int PatternBank::stepInPattern (int64_t step, int32_t length, int32_t numSteps) noexcept
{
    // Step 13 with length 12 plays step 1, and step -1 plays step 11.
    return static_cast<int> (floorMod (step, std::clamp (length, 1, numSteps)));
}

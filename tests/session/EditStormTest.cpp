#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{
// Every field of one pattern number, bass and drums, folded into one number: two patterns that differ in any field
// almost surely give two different numbers.
uint64_t fingerprint (const PatternBank& bank, int number)
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h] (uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    const auto& line = bank.synthPatterns[(size_t) number];
    for (const auto& step : line.steps)
        mix ((uint64_t) step.note.load() << 3 | (uint64_t) step.gate.load() << 2 | (uint64_t) step.accent.load() << 1
             | (uint64_t) step.slide.load());
    mix ((uint64_t) line.length.load());
    mix ((uint64_t) (line.transpose.load() + 24));
    const auto& beat = bank.drumPatterns[(size_t) number];
    for (const auto& row : beat.steps)
        for (const auto& step : row)
        {
            mix ((uint64_t) step.active.load());
            mix ((uint64_t) (step.level.load() * 1000.0f));
            mix ((uint64_t) (step.decay.load() * 1000.0f));
            mix ((uint64_t) step.ratchet.load());
        }
    mix ((uint64_t) beat.length.load());
    return h;
}
} // namespace

// Paste, generate, clear, undo and redo of the playing pattern as fast as the message thread can make them, while the
// transport plays in blocks of 32 samples. The pattern the audio thread plays from must always be the result of one
// whole edit (never half of one and half of the next) and may change only where a step starts. Under the thread
// sanitizer (scripts/sanitize.sh tsan) it also shows that the handover takes no lock and races with nothing.
TEST (EditStorm, PasteGenerateAndUndoReachTheStepsWholeWhileTheAudioThreadPlays)
{
    constexpr int blockSize = 32;
    PreparedProcessor fixture (48000.0, blockSize);
    auto& processor = *fixture.processor;
    auto& engine = processor.getEngine();
    auto& session = processor.session;
    PreparedProcessor::setParameter (fixture.params.bpm, 200.0f); // short steps: many boundaries in the storm

    // Pattern 5 holds something else to paste over the playing pattern 0.
    auto& generators = session.getGenerators();
    uint32_t seed = 0;
    generators.nextSeed = [&seed] { return ++seed; };
    session.getSongModel().selectPattern (5);
    generators.generateBassLine();
    generators.generateBeat();
    session.copyPattern (5);
    session.getSongModel().selectPattern (0);

    // Every state of pattern 0 an edit leaves, written only by this thread and read after the audio thread ends.
    std::unordered_set<uint64_t> wholeEdits { fingerprint (engine.getPatternBank(), 0) };

    constexpr int maxBlocks = 1 << 16;
    std::vector<uint64_t> played ((size_t) maxBlocks);
    std::vector<int64_t> stepOfBlock ((size_t) maxBlocks);
    std::atomic<int> blocks { 0 };
    std::atomic<bool> stopAudio { false };

    engine.getClock().requestStart();
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < maxBlocks && ! stopAudio.load(); ++block)
        {
            processor.processBlock (buffer, midi);
            // What the step players read from, as this block left it.
            played[(size_t) block] = fingerprint (engine.getPlayingPatterns(), 0);
            stepOfBlock[(size_t) block] = engine.getClock().getCurrentStep();
            blocks.store (block + 1, std::memory_order_release);
        }
    });

    int edits = 0;
    for (; edits < 4000 && blocks.load() < maxBlocks / 2; ++edits)
    {
        switch (edits % 6)
        {
            case 0: session.pastePattern (0); break;
            case 1: generators.generateBassLine(); break;
            case 2: generators.generateBeat(); break;
            case 3: session.undo(); break;
            case 4:
                if (edits % 12 == 4)
                    session.redo();
                else
                    session.clearPattern (0);
                break;
            default: session.undo(); break;
        }
        wholeEdits.insert (fingerprint (engine.getPatternBank(), 0));
        if (edits % 8 == 0)
            std::this_thread::yield();
    }

    stopAudio = true;
    audio.join();
    const auto numBlocks = blocks.load (std::memory_order_acquire);
    ASSERT_GT (numBlocks, 200);
    ASSERT_GT (wholeEdits.size(), 10u);

    int mixed = 0, changedMidStep = 0, changes = 0;
    for (int block = 0; block < numBlocks; ++block)
    {
        mixed += wholeEdits.count (played[(size_t) block]) == 0 ? 1 : 0;
        if (block > 0 && played[(size_t) block] != played[(size_t) block - 1])
        {
            ++changes;
            changedMidStep += stepOfBlock[(size_t) block] == stepOfBlock[(size_t) block - 1] ? 1 : 0;
        }
    }
    EXPECT_EQ (mixed, 0) << "blocks that played a pattern no whole edit left, of " << numBlocks;
    EXPECT_EQ (changedMidStep, 0) << "of " << changes << " changes of the pattern, made without a new step";
    EXPECT_GT (changes, 0) << "the edits never reached the audio thread";
}

#pragma once

#include "sequencer/BassLineGenerator.h"
#include "sequencer/DrumGenerator.h"
#include "sequencer/SongModel.h"
#include "session/EditHistory.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>
#include <functional>

// The pattern generators as the user runs them: their settings, and each run - a new line or beat, a variation, a
// euclidean row - made on the selected pattern as one undo step. Every run rolls a new seed and names it in the undo
// step ("Generate bass line (seed 12345)"), so a line worth keeping can be told apart and shared. Message thread.
class PatternGenerators
{
public:
    static constexpr int numRows = DrumPattern::numRows;

    PatternGenerators (PatternBank& bank, const SongModel& model);

    // Where runs go as undo steps; without one they are simply made.
    void setHistory (EditHistory* historyToUse) noexcept { history = historyToUse; }

    // Called after every run, to show the new content.
    std::function<void()> onPatternsChanged;

    // Where seeds come from: the system's random numbers unless a test gives its own.
    std::function<uint32_t()> nextSeed;

    BassLineGenerator::Settings bass;
    DrumGenerator::Settings drums;

    void generateBassLine();
    void generateBeat();

    // A variation has something to vary only in a pattern with a note (a hit) inside its length: false, and
    // nothing done, for an empty one.
    bool mutateBassLine();
    bool mutateBeat();

    // The seed of the last run; 0 before any.
    uint32_t getLastSeed() const noexcept { return lastSeed; }

    // Euclidean rows of the selected drum pattern. Everything set between two calls of beginEuclid on one row is one
    // undo step, however often the hits and rotation are changed meanwhile.
    void beginEuclid() noexcept { ++euclidSession; }
    void setEuclid (int row, int hits, int rotation);
    int getEuclidRotation (int row) const noexcept;
    // Hits the row has inside the pattern's length now.
    int hitsInRow (int row) const noexcept;
    int getDrumLength() const noexcept;

    // The settings as a "Generators" node of the saved state, and back; values out of range are clamped, missing
    // ones keep their defaults.
    static inline const juce::Identifier settingsType { "Generators" };
    juce::ValueTree settingsToTree() const;
    static juce::ValueTree defaultSettingsTree();
    void settingsFromTree (const juce::ValueTree& tree);

    // "KICK", "SNARE" ... in the drum grid's order.
    static juce::String rowName (int row);

private:
    void run (const juce::String& name, const std::function<void (uint32_t seed)>& edit, const juce::String& mergeKey = {});
    int selected() const noexcept { return model.getSelectedPattern(); }

    PatternBank& bank;
    const SongModel& model;
    EditHistory* history = nullptr;
    uint32_t lastSeed = 0;
    int euclidSession = 0;
    std::array<int, numRows> euclidRotations {};

    JUCE_DECLARE_NON_COPYABLE (PatternGenerators)
};

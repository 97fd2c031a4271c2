/*
 * Runs the bass and drum generators on the pattern the song model reports as selected. Each
 * generator run goes through `run`, which draws a seed, remembers it, performs the edit as one
 * history step with the seed in its name, and then calls `onPatternsChanged`. Euclid edits skip
 * `run` and carry no seed. Instead they use a merge key built from a session counter, the pattern
 * and the row, so repeated adjustments fold into one step. The generator settings are written as
 * properties of one node and read back clamped.
 */
#include "session/PatternGenerators.h"

#include <algorithm>

PatternGenerators::PatternGenerators (PatternBank& bankToEdit, const SongModel& songModel)
    : bank (bankToEdit), model (songModel)
{
    // `nextInt` may return a negative number, and the cast to `uint32_t` wraps it, so every value
    // is a valid seed.
    nextSeed = [] { return static_cast<uint32_t> (juce::Random::getSystemRandom().nextInt()); };
}

void PatternGenerators::run (const juce::String& name, const std::function<void (uint32_t)>& edit, const juce::String& mergeKey)
{
    // With `nextSeed` emptied the seed is 0. The seed is stored before the edit runs, so
    // `getLastSeed` reports it whether or not a history exists.
    const auto seed = nextSeed ? nextSeed() : 0u;
    lastSeed = seed;
    EditHistory::performIn (history, name + " (seed " + juce::String (seed) + ")", [&] { edit (seed); }, mergeKey);

    // This is called after every run, with or without a history, so the view updates either way.
    if (onPatternsChanged)
        onPatternsChanged();
}

void PatternGenerators::generateBassLine()
{
    run ("Generate bass line", [this] (uint32_t seed)
         { BassLineGenerator::generate (bank.synthPatterns[(size_t) selected()], bass, seed); });
}

bool PatternGenerators::mutateBassLine()
{
    const auto& pattern = bank.synthPatterns[(size_t) selected()];
    // Only steps inside the pattern's length count, with the length clamped to 1..numSteps. A
    // stored length of 0 therefore checks just the first step.
    const auto length = std::clamp ((int) pattern.length, 1, SynthPattern::numSteps);
    if (std::none_of (pattern.steps.begin(), pattern.steps.begin() + length, [] (const SynthStep& s) { return (bool) s.gate; }))
        return false;

    run ("Mutate bass line", [this] (uint32_t seed)
         { BassLineGenerator::mutate (bank.synthPatterns[(size_t) selected()], bass, seed); });
    return true;
}

void PatternGenerators::generateBeat()
{
    run ("Generate beat", [this] (uint32_t seed) { DrumGenerator::generate (bank.drumPatterns[(size_t) selected()], drums, seed); });
}

bool PatternGenerators::mutateBeat()
{
    // This counts hits only inside the drum pattern's length through `hitsInRow`, so hits beyond
    // the length do not make an empty-looking pattern mutable.
    bool anyHit = false;
    for (int row = 0; row < numRows; ++row)
        anyHit = anyHit || hitsInRow (row) > 0;
    if (! anyHit)
        return false;

    // Unlike `generate`, `mutate` takes no drum settings.
    run ("Mutate beat", [this] (uint32_t seed) { DrumGenerator::mutate (bank.drumPatterns[(size_t) selected()], seed); });
    return true;
}

// An out-of-range row does nothing. The rotation is remembered per row, not per pattern, and is
// stored before the edit. Example: session 3, pattern 5, row 2 gives the key "euclid 3 5 2".
// Consecutive calls with that key merge into one step. A new `beginEuclid`, another row or another
// pattern changes the key and so starts a new step.
void PatternGenerators::setEuclid (int row, int hits, int rotation)
{
    if (row < 0 || row >= numRows)
        return;

    euclidRotations[(size_t) row] = rotation;
    // The pattern number is taken once, so the key and the edit refer to the same pattern.
    const auto number = selected();
    EditHistory::performIn (history, "Euclid " + rowName (row),
                            [&] { DrumGenerator::euclid (bank.drumPatterns[(size_t) number], row, hits, rotation); },
                            "euclid " + juce::String (euclidSession) + " " + juce::String (number) + " " + juce::String (row));

    if (onPatternsChanged)
        onPatternsChanged();
}

int PatternGenerators::getEuclidRotation (int row) const noexcept
{
    // Any row outside 0..numRows-1 reads as rotation 0.
    return row >= 0 && row < numRows ? euclidRotations[(size_t) row] : 0;
}

int PatternGenerators::getDrumLength() const noexcept
{
    return std::clamp ((int) bank.drumPatterns[(size_t) selected()].length, 1, DrumPattern::numSteps);
}

int PatternGenerators::hitsInRow (int row) const noexcept
{
    if (row < 0 || row >= numRows)
        return 0;

    const auto& cells = bank.drumPatterns[(size_t) selected()].steps[(size_t) row];
    // This counts only active cells inside the drum length, which is clamped to 1..numSteps.
    return (int) std::count_if (cells.begin(), cells.begin() + getDrumLength(), [] (const DrumStep& s) { return (bool) s.active; });
}

juce::String PatternGenerators::rowName (int row)
{
    static const char* const names[] = { "KICK",   "SNARE",  "CL HAT", "OP HAT", "CLAP",   "LO TOM",
                                         "MID TOM", "HI TOM", "CYMBAL", "RIM",    "COWBELL" };
    static_assert (std::size (names) == numRows);
    // An out-of-range row is clamped to the nearest name rather than indexing outside the table.
    return names[std::clamp (row, 0, numRows - 1)];
}

namespace
{
const juce::Identifier scaleProperty { "bassScale" }, rootProperty { "bassRoot" }, octaveProperty { "bassOctave" },
    octavesProperty { "bassOctaves" }, densityProperty { "bassNotes" }, accentsProperty { "bassAccents" },
    slidesProperty { "bassSlides" }, styleProperty { "beatStyle" }, extraHitsProperty { "beatExtraHits" };

// A missing property yields the fallback, which is clamped too. A stored value is clamped to
// lowest..highest.
int readInt (const juce::ValueTree& tree, const juce::Identifier& property, int fallback, int lowest, int highest)
{
    return juce::jlimit (lowest, highest, (int) tree.getProperty (property, fallback));
}

juce::ValueTree settingsTree (const BassLineGenerator::Settings& bass, const DrumGenerator::Settings& drums)
{
    // Enums are stored as ints. The drum density is stored under the extra-hits key.
    return juce::ValueTree (PatternGenerators::settingsType, { { scaleProperty, (int) bass.scale },
                                                               { rootProperty, bass.root },
                                                               { octaveProperty, bass.octave },
                                                               { octavesProperty, bass.octaves },
                                                               { densityProperty, bass.density },
                                                               { accentsProperty, bass.accents },
                                                               { slidesProperty, bass.slides },
                                                               { styleProperty, (int) drums.style },
                                                               { extraHitsProperty, drums.density } });
}
} // namespace

juce::ValueTree PatternGenerators::settingsToTree() const { return settingsTree (bass, drums); }

// Built from default-constructed settings, so it matches `settingsToTree` exactly while nothing
// has been changed. `Session::toTree` relies on this.
juce::ValueTree PatternGenerators::defaultSettingsTree() { return settingsTree ({}, {}); }

// An invalid or empty tree gives every setting its default, because each `getProperty` falls back.
// A stored root of 14 is clamped to 11, and a stored octave of 0 is clamped to 1.
void PatternGenerators::settingsFromTree (const juce::ValueTree& tree)
{
    const BassLineGenerator::Settings b;
    bass.scale = (BassLineGenerator::Scale) readInt (tree, scaleProperty, (int) b.scale, 0, BassLineGenerator::numScales - 1);
    bass.root = readInt (tree, rootProperty, b.root, 0, 11);
    bass.octave = readInt (tree, octaveProperty, b.octave, 1, 4);
    bass.octaves = readInt (tree, octavesProperty, b.octaves, 1, 3);
    bass.density = readInt (tree, densityProperty, b.density, 0, 100);
    bass.accents = readInt (tree, accentsProperty, b.accents, 0, 100);
    bass.slides = readInt (tree, slidesProperty, b.slides, 0, 100);

    const DrumGenerator::Settings d;
    drums.style = (DrumGenerator::Style) readInt (tree, styleProperty, (int) d.style, 0, DrumGenerator::numStyles - 1);
    drums.density = readInt (tree, extraHitsProperty, d.density, 0, 100);
}

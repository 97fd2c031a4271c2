/*
 * Runs the bass line and beat generators and the Euclid fill on the selected pattern of the bank,
 * each as one named undo step, and builds the popup menus that set the generators' options. Each
 * generate or mutate draws a fresh seed through run, which keeps it as lastSeed for the menus and
 * puts it in the undo name, then reports the change through onPatternsChanged. The mutate calls
 * first check that the pattern holds something and return false with no edit when it does not.
 * Menu items write straight into the bass and drums settings that the next generate call reads.
 */
#include "ui/PatternGenerators.h"

#include <algorithm>

namespace
{
// A submenu of choices, the current one ticked.
template <typename Value>
juce::PopupMenu choices (std::initializer_list<std::pair<juce::String, Value>> items, Value& setting)
{
    juce::PopupMenu menu;
    // Each callback writes through a reference, so the setting must outlive the menu; here the
    // settings are members of this object.
    for (const auto& [text, value] : items)
        menu.addItem (text, true, setting == value, [&setting, v = value] { setting = v; });
    return menu;
}

// 40 gives "40 %".
juce::String percent (int value) { return juce::String (value) + " %"; }
} // namespace

PatternGenerators::PatternGenerators (PatternBank& bankToEdit, const SongModel& songModel)
    : bank (bankToEdit), model (songModel)
{
    // nextInt may be negative; the cast wraps it modulo 2^32, so -1 becomes 4294967295.
    nextSeed = [] { return static_cast<uint32_t> (juce::Random::getSystemRandom().nextInt()); };
}

void PatternGenerators::run (const juce::String& name, const std::function<void (uint32_t)>& edit, const juce::String& mergeKey)
{
    // With no seed source the seed is 0, which also keeps the "Last seed" item out of the menus.
    const auto seed = nextSeed ? nextSeed() : 0u;
    lastSeed = seed;
    // The undo step's name carries the seed, e.g. "Generate beat (seed 42)", so a result can be
    // told apart in the history.
    EditHistory::performIn (history, name + " (seed " + juce::String (seed) + ")", [&] { edit (seed); }, mergeKey);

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
    // Only steps inside the pattern's length count, with the length clamped to 1..numSteps: a
    // length of 0 checks step 0 alone.
    const auto& pattern = bank.synthPatterns[(size_t) selected()];
    const auto length = std::clamp ((int) pattern.length, 1, SynthPattern::numSteps);
    // Nothing gated means nothing to mutate: no undo step, no new seed and no change callback.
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
    bool anyHit = false;
    // Stops asking once a row has a hit, since || skips the rest.
    for (int row = 0; row < numRows; ++row)
        anyHit = anyHit || hitsInRow (row) > 0;
    if (! anyHit)
        return false;

    run ("Mutate beat", [this] (uint32_t seed) { DrumGenerator::mutate (bank.drumPatterns[(size_t) selected()], seed); });
    return true;
}

void PatternGenerators::setEuclid (int row, int hits, int rotation)
{
    if (row < 0 || row >= numRows)
        return;

    // The rotation is stored even if the edit changes nothing, so getEuclidRotation gives back
    // what was asked for.
    euclidRotations[(size_t) row] = rotation;
    // Read once so the edit and the merge key name the same pattern.
    const auto number = selected();
    // The merge key joins euclidSession, the pattern number and the row, e.g. "euclid 3 5 0" for
    // session 3, pattern 5, row 0.
    EditHistory::performIn (history, "Euclid " + rowName (row),
                            [&] { DrumGenerator::euclid (bank.drumPatterns[(size_t) number], row, hits, rotation); },
                            "euclid " + juce::String (euclidSession) + " " + juce::String (number) + " " + juce::String (row));

    if (onPatternsChanged)
        onPatternsChanged();
}

int PatternGenerators::getEuclidRotation (int row) const noexcept
{
    // Rows outside 0..numRows-1 read as rotation 0.
    return row >= 0 && row < numRows ? euclidRotations[(size_t) row] : 0;
}

int PatternGenerators::getDrumLength() const noexcept
{
    // A stored length outside 1..numSteps is clamped, so hitsInRow never reads past the steps.
    return std::clamp ((int) bank.drumPatterns[(size_t) selected()].length, 1, DrumPattern::numSteps);
}

int PatternGenerators::hitsInRow (int row) const noexcept
{
    if (row < 0 || row >= numRows)
        return 0;

    const auto& cells = bank.drumPatterns[(size_t) selected()].steps[(size_t) row];
    // Only active steps within the drum length count; steps past it are ignored even when set.
    return (int) std::count_if (cells.begin(), cells.begin() + getDrumLength(), [] (const DrumStep& s) { return (bool) s.active; });
}

juce::String PatternGenerators::rowName (int row)
{
    static const char* const names[] = { "KICK",   "SNARE",  "CL HAT", "OP HAT", "CLAP",   "LO TOM",
                                         "MID TOM", "HI TOM", "CYMBAL", "RIM",    "COWBELL" };
    // Fails to compile unless numRows matches the eleven names.
    static_assert (std::size (names) == numRows);
    // Out-of-range rows take the nearest name: below 0 gives the first, past the end the last.
    return names[std::clamp (row, 0, numRows - 1)];
}

juce::PopupMenu PatternGenerators::bassSettingsMenu()
{
    using Scale = BassLineGenerator::Scale;
    juce::PopupMenu scales;
    // Item ticks and captions are taken from the settings as the menu is built, so a changed
    // setting shows only in a menu built afterwards.
    for (const auto scale : { Scale::minor, Scale::phrygian, Scale::dorian, Scale::minorPentatonic, Scale::chromatic })
        scales.addItem (BassLineGenerator::scaleName (scale), true, bass.scale == scale, [this, scale] { bass.scale = scale; });

    juce::PopupMenu roots, octaves;
    for (int root = 0; root < 12; ++root)
        roots.addItem (BassLineGenerator::rootName (root), true, bass.root == root, [this, root] { bass.root = root; });
    // Each octave item reads the key chosen when the menu is built, e.g. the root's name followed
    // by "2" for octave 2.
    for (int octave = 1; octave <= 4; ++octave)
        octaves.addItem ("from " + juce::String (BassLineGenerator::rootName (bass.root)) + juce::String (octave), true,
                         bass.octave == octave, [this, octave] { bass.octave = octave; });

    juce::PopupMenu menu;
    menu.addSectionHeader ("BASS LINE GENERATOR");
    menu.addSubMenu ("Scale: " + juce::String (BassLineGenerator::scaleName (bass.scale)), scales);
    menu.addSubMenu ("Key: " + juce::String (BassLineGenerator::rootName (bass.root)), roots);
    menu.addSubMenu ("Lowest note: " + juce::String (BassLineGenerator::rootName (bass.root)) + juce::String (bass.octave), octaves);
    menu.addSubMenu ("Range: " + juce::String (bass.octaves) + (bass.octaves == 1 ? " octave" : " octaves"),
                     choices<int> ({ { "1 octave", 1 }, { "2 octaves", 2 }, { "3 octaves", 3 } }, bass.octaves));
    menu.addSubMenu ("Notes: " + percent (bass.density),
                     choices<int> ({ { "25 %", 25 }, { "40 %", 40 }, { "50 %", 50 }, { "60 %", 60 }, { "75 %", 75 },
                                     { "90 %", 90 }, { "100 %", 100 } }, bass.density));
    menu.addSubMenu ("Accents: " + percent (bass.accents),
                     choices<int> ({ { "0 %", 0 }, { "15 %", 15 }, { "30 %", 30 }, { "50 %", 50 }, { "75 %", 75 } }, bass.accents));
    menu.addSubMenu ("Slides: " + percent (bass.slides),
                     choices<int> ({ { "0 %", 0 }, { "10 %", 10 }, { "20 %", 20 }, { "30 %", 30 }, { "50 %", 50 } }, bass.slides));
    // A disabled item with an empty callback: it only shows the seed and cannot be picked.
    if (lastSeed != 0)
        menu.addItem ("Last seed: " + juce::String (lastSeed), false, false, std::function<void()> {});
    return menu;
}

juce::PopupMenu PatternGenerators::drumSettingsMenu()
{
    using Style = DrumGenerator::Style;
    juce::PopupMenu styles;
    // Each style item writes drums.style when picked, read by the next generateBeat.
    for (const auto style : { Style::fourOnTheFloor, Style::breakbeat, Style::electro, Style::sparse })
        styles.addItem (DrumGenerator::styleName (style), true, drums.style == style, [this, style] { drums.style = style; });

    juce::PopupMenu menu;
    menu.addSectionHeader ("BEAT GENERATOR");
    menu.addSubMenu ("Style: " + juce::String (DrumGenerator::styleName (drums.style)), styles);
    menu.addSubMenu ("Extra hits: " + percent (drums.density),
                     choices<int> ({ { "none", 0 }, { "25 %", 25 }, { "50 %", 50 }, { "75 %", 75 }, { "100 %", 100 } },
                                   drums.density));
    if (lastSeed != 0)
        menu.addItem ("Last seed: " + juce::String (lastSeed), false, false, std::function<void()> {});
    return menu;
}

/*
 * Builds the bass and beat generator settings as fresh menus from the generators' current values.
 * Each submenu's title shows the current value and its items tick the one in use. Picking an item
 * assigns straight into the PatternGenerators field the menu was built from. The items capture
 * those fields by reference, so the generators must outlive any menu shown.
 */
#include "ui/GeneratorMenus.h"

namespace
{
// A submenu of choices, the current one ticked.
template <typename Value>
juce::PopupMenu choices (std::initializer_list<std::pair<juce::String, Value>> items, Value& setting)
{
    juce::PopupMenu menu;
    for (const auto& [text, value] : items)
        menu.addItem (text, true, setting == value, [&setting, v = value] { setting = v; });
    return menu;
}

// 40 reads "40 %".
juce::String percent (int value) { return juce::String (value) + " %"; }
} // namespace

juce::PopupMenu GeneratorMenus::bassSettings (PatternGenerators& generators)
{
    using Scale = BassLineGenerator::Scale;
    juce::PopupMenu scales;
    for (const auto scale : { Scale::minor, Scale::phrygian, Scale::dorian, Scale::minorPentatonic, Scale::chromatic })
        scales.addItem (BassLineGenerator::scaleName (scale), true, generators.bass.scale == scale, [&generators, scale] { generators.bass.scale = scale; });

    juce::PopupMenu roots, octaves;
    // Twelve keys, numbered 0 to 11.
    for (int root = 0; root < 12; ++root)
        roots.addItem (BassLineGenerator::rootName (root), true, generators.bass.root == root, [&generators, root] { generators.bass.root = root; });
    for (int octave = 1; octave <= 4; ++octave)
        octaves.addItem ("from " + juce::String (BassLineGenerator::rootName (generators.bass.root)) + juce::String (octave), true,
                         generators.bass.octave == octave, [&generators, octave] { generators.bass.octave = octave; });

    juce::PopupMenu menu;
    menu.addSectionHeader ("BASS LINE GENERATOR");
    menu.addSubMenu ("Scale: " + juce::String (BassLineGenerator::scaleName (generators.bass.scale)), scales);
    menu.addSubMenu ("Key: " + juce::String (BassLineGenerator::rootName (generators.bass.root)), roots);
    menu.addSubMenu ("Lowest note: " + juce::String (BassLineGenerator::rootName (generators.bass.root)) + juce::String (generators.bass.octave), octaves);
    // The title says "1 octave" but "2 octaves".
    menu.addSubMenu ("Range: " + juce::String (generators.bass.octaves) + (generators.bass.octaves == 1 ? " octave" : " octaves"),
                     choices<int> ({ { "1 octave", 1 }, { "2 octaves", 2 }, { "3 octaves", 3 } }, generators.bass.octaves));
    menu.addSubMenu ("Notes: " + percent (generators.bass.density),
                     choices<int> ({ { "25 %", 25 }, { "40 %", 40 }, { "50 %", 50 }, { "60 %", 60 }, { "75 %", 75 },
                                     { "90 %", 90 }, { "100 %", 100 } }, generators.bass.density));
    menu.addSubMenu ("Accents: " + percent (generators.bass.accents),
                     choices<int> ({ { "0 %", 0 }, { "15 %", 15 }, { "30 %", 30 }, { "50 %", 50 }, { "75 %", 75 } }, generators.bass.accents));
    menu.addSubMenu ("Slides: " + percent (generators.bass.slides),
                     choices<int> ({ { "0 %", 0 }, { "10 %", 10 }, { "20 %", 20 }, { "30 %", 30 }, { "50 %", 50 } }, generators.bass.slides));
    // The last seed is shown, disabled, only when it is nonzero; it cannot be picked.
    if (generators.getLastSeed() != 0)
        menu.addItem ("Last seed: " + juce::String (generators.getLastSeed()), false, false, std::function<void()> {});
    return menu;
}

juce::PopupMenu GeneratorMenus::drumSettings (PatternGenerators& generators)
{
    using Style = DrumGenerator::Style;
    juce::PopupMenu styles;
    // Four styles are offered, each ticked against the current one.
    for (const auto style : { Style::fourOnTheFloor, Style::breakbeat, Style::electro, Style::sparse })
        styles.addItem (DrumGenerator::styleName (style), true, generators.drums.style == style, [&generators, style] { generators.drums.style = style; });

    juce::PopupMenu menu;
    menu.addSectionHeader ("BEAT GENERATOR");
    menu.addSubMenu ("Style: " + juce::String (DrumGenerator::styleName (generators.drums.style)), styles);
    // "none" stands for the setting 0.
    menu.addSubMenu ("Extra hits: " + percent (generators.drums.density),
                     choices<int> ({ { "none", 0 }, { "25 %", 25 }, { "50 %", 50 }, { "75 %", 75 }, { "100 %", 100 } },
                                   generators.drums.density));
    if (generators.getLastSeed() != 0)
        menu.addItem ("Last seed: " + juce::String (generators.getLastSeed()), false, false, std::function<void()> {});
    return menu;
}

/*
 * Tests the preset library: the listing of factory presets followed by the user's files, lookup by
 * name or by style and name, word search over the list, and reading an entry into a state tree. It
 * also tests PresetContent, which decides whether the current state still matches a loaded preset.
 * User presets are real files that writeUserPreset saves into a scratch folder, each a processor's
 * state with only its tempo set. The library under test is built from that folder.
 */
#include "engine/PresetContent.h"
#include "engine/PresetFile.h"
#include "engine/PresetLibrary.h"

#include "support/JuceStringPrinting.h"
#include "support/ProcessorFixture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
// A user's preset file: the instrument's state with its tempo set.
void writeUserPreset (const juce::File& file, float bpm)
{
    OndrelProcessor processor;
    PreparedProcessor::setParameter (processor.parameterRefs.bpm, bpm);
    // A fatal assertion inside a helper returns only from the helper, so the calling test carries
    // on even when this save fails.
    ASSERT_TRUE (PresetFile::save (processor.createStateTree(), file));
}

juce::StringArray paths (const PresetLibrary& library, const std::vector<int>& indices)
{
    juce::StringArray result;
    // Maps indices, such as those search returns, to the entries' paths in the order given.
    for (const auto i : indices)
        result.add (library.getEntries()[(size_t) i].path());
    return result;
}
} // namespace

// The factory presets first, by style, then the user's own - from the folder and the folders in it - by name, with
// files of other kinds left out.
TEST (PresetLibrary, ListsTheFactoryPresetsThenTheUsersOwn)
{
    ScratchFolder user;
    writeUserPreset (user.file ("Zebra.ondrel"), 100.0f);
    // This file lies in a subfolder, yet its path is "User/alpha": the subfolder does not appear
    // in the path. The text file is left out of the listing altogether.
    writeUserPreset (user.file ("Live/alpha.ondrel"), 110.0f);
    ASSERT_TRUE (user.file ("notes.txt").replaceWithText ("not a preset"));

    const PresetLibrary library (user.folder);
    const auto& entries = library.getEntries();
    const auto factoryCount = PresetLibrary::factoryPresets().size();
    ASSERT_EQ (entries.size(), factoryCount + 2);

    // No factory entry may sort before the style of the one ahead of it, so each style forms a
    // single run.
    for (size_t i = 1; i < factoryCount; ++i)
        EXPECT_LE (entries[i - 1].style.compare (entries[i].style), 0) << "the styles stay together, in order";

    // User entries sort by name without regard to case, so "alpha" comes before "Zebra" even
    // though capital letters come first by character code.
    EXPECT_EQ (entries[factoryCount].path(), "User/alpha");
    EXPECT_EQ (entries[factoryCount + 1].path(), "User/Zebra");
    EXPECT_FALSE (entries[factoryCount].factory);
    EXPECT_EQ (entries[factoryCount].file, user.file ("Live/alpha.ondrel"));
}

// By name, ignoring case, a factory preset before a user's of the same name; "Style/Name" picks within a style.
TEST (PresetLibrary, FindsPresetsByNameFactoryFirst)
{
    ScratchFolder user;
    const auto& first = PresetLibrary::factoryPresets().front();
    writeUserPreset (user.file (first.name + ".ondrel"), 100.0f);
    writeUserPreset (user.file ("Night Bass.ondrel"), 100.0f);

    struct Case
    {
        juce::String asked, found;
    };
    // The cases show that lookup trims spaces around the whole text and around the slash, and
    // ignores case in both style and name. A factory entry wins over a user file of the same name,
    // and the user's file is reached only with the "User/" prefix. An unknown name finds nothing,
    // even inside a real style.
    const Case cases[] = {
        { first.name, first.path() },
        { first.name.toUpperCase(), first.path() },
        { "  " + first.style.toLowerCase() + " / " + first.name + " ", first.path() },
        { "User/" + first.name, "User/" + first.name },
        { "night bass", "User/Night Bass" },
        { "Nothing Called This", "" },
        { first.style + "/Nothing Called This", "" },
    };

    for (const auto& c : cases)
    {
        const auto found = PresetLibrary::find (c.asked, user.folder);
        EXPECT_EQ (found ? found->path() : juce::String(), c.found) << c.asked;
    }
}

TEST (PresetLibrary, SearchKeepsTheNamesHoldingEveryWord)
{
    ScratchFolder user;
    writeUserPreset (user.file ("Deep Night Bass.ondrel"), 100.0f);
    writeUserPreset (user.file ("Night Drive.ondrel"), 100.0f);
    writeUserPreset (user.file ("Bass Bin.ondrel"), 100.0f);
    const PresetLibrary library (user.folder);

    // Only the user's entries are kept, so the results do not depend on which factory names happen
    // to contain these words. They are joined in list order.
    const auto inUser = [&] (const juce::String& text)
    {
        juce::StringArray own;
        for (const auto& path : paths (library, library.search (text)))
            if (path.startsWith ("User/"))
                own.add (path);
        return own.joinIntoString ("|");
    };

    EXPECT_EQ (inUser ("night"), "User/Deep Night Bass|User/Night Drive");
    // Words match in any order and any case, and every word must be present, so only one name
    // holds both. An empty search returns every entry.
    EXPECT_EQ (inUser ("BASS night"), "User/Deep Night Bass");
    EXPECT_EQ (inUser (""), "User/Bass Bin|User/Deep Night Bass|User/Night Drive");
    EXPECT_EQ (inUser ("trumpet"), "");
}

// A user's preset reads from its file; one that cannot be read gives nothing to load.
TEST (PresetLibrary, ReadsUsersPresetsFromTheirFiles)
{
    ScratchFolder user;
    writeUserPreset (user.file ("Slow.ondrel"), 84.0f);
    ASSERT_TRUE (user.file ("Broken.ondrel").replaceWithText ("not a preset at all"));
    const PresetLibrary library (user.folder);

    OndrelProcessor processor;
    // indexOf matches the name regardless of case, as "slow" finds "Slow".
    ASSERT_TRUE (processor.loadStateTree (PresetLibrary::read (library.getEntries()[(size_t) library.indexOf ("User", "slow")])));
    EXPECT_FLOAT_EQ (rawValue (processor, processor.parameterRefs.bpm), 84.0f);
    // A user file that cannot be read gives an invalid tree rather than an error.
    EXPECT_FALSE (PresetLibrary::read (library.getEntries()[(size_t) library.indexOf ("User", "Broken")]).isValid());
}

// The modified mark's comparison: a loaded preset matches itself until a control or a pattern changes, but picking
// another pattern or the play mode changes no preset.
TEST (PresetContent, ALoadedPresetMatchesUntilASoundOrAPatternChanges)
{
    const auto& entry = PresetLibrary::factoryPresets().front();
    const auto document = PresetLibrary::read (entry);
    OndrelProcessor processor;
    ASSERT_TRUE (processor.loadStateTree (document));
    // The preset's content is taken from the document together with the processor it was loaded
    // into. A tree of another type gives empty content, as the last check shows.
    const auto preset = PresetContent::of (document, processor);
    ASSERT_FALSE (preset.isEmpty());
    EXPECT_TRUE (preset.matches (PresetContent::of (processor)));

    auto& engine = processor.getEngine();
    // Changing the selected pattern and the play mode must keep the match, while a parameter
    // change or a step change breaks it.
    engine.getSongPlayer().selectPattern (engine.getSongPlayer().getSelectedPattern() + 1);
    engine.getSongPlayer().setMode (PlayMode::Pattern);
    EXPECT_TRUE (preset.matches (PresetContent::of (processor))) << "picking a pattern does not change the preset";

    juce::RangedAudioParameter& cutoff = processor.parameterRefs.filterCutoff;
    const auto before = cutoff.getValue();
    cutoff.setValueNotifyingHost (before + 0.1f);
    EXPECT_FALSE (preset.matches (PresetContent::of (processor)));
    // Putting the value back restores the match, so the comparison is made on values and not on a
    // flag set once something has changed.
    cutoff.setValueNotifyingHost (before);
    EXPECT_TRUE (preset.matches (PresetContent::of (processor)));

    auto& step = engine.getPatternBank().drumPatterns[1].steps[5][3];
    step.active = ! step.active;
    EXPECT_FALSE (preset.matches (PresetContent::of (processor)));

    EXPECT_TRUE (PresetContent::of (juce::ValueTree ("Other"), processor).isEmpty());
}

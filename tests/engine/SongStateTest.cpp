#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
juce::ValueTree stateWithPatterns (const juce::String& patternsAttributes)
{
    const auto xml = juce::parseXML ("<OndrelState><Patterns " + patternsAttributes + "/></OndrelState>");
    return juce::ValueTree::fromXml (*xml);
}
} // namespace

TEST (SongState, TheModeAndTheSelectedPatternComeFromTheDocumentOrFromItsChain)
{
    // Without a mode (every version 2 document) a one-bar chain loops its pattern and a longer one plays as the
    // song, as the chain always did; without a selection the window shows the first bar's pattern.
    struct Case { const char* attributes; PlayMode mode; int selected; };
    const Case cases[] {
        { R"(chain="7")", PlayMode::Pattern, 7 },
        { R"(chain="")", PlayMode::Pattern, 0 },
        { "", PlayMode::Pattern, 0 },
        { R"(chain="3 4")", PlayMode::Song, 3 },
        { R"(chain="3 4" mode="pattern")", PlayMode::Pattern, 3 },
        { R"(chain="5" mode="song")", PlayMode::Song, 5 },
        { R"(chain="5 6" mode="banana")", PlayMode::Song, 5 },
        { R"(chain="5" mode="banana" selected="12")", PlayMode::Pattern, 12 },
        { R"(chain="5" selected="99")", PlayMode::Pattern, 63 },
        { R"(chain="5" selected="-3")", PlayMode::Pattern, 0 },
        { R"(chain="5" selected="x")", PlayMode::Pattern, 0 },
    };

    for (const auto& c : cases)
    {
        OndrelProcessor processor;
        auto& player = processor.getEngine().getSongPlayer();
        player.setMode (c.mode == PlayMode::Song ? PlayMode::Pattern : PlayMode::Song); // the opposite, to be overwritten
        player.selectPattern (40);

        ASSERT_TRUE (processor.loadStateTree (stateWithPatterns (c.attributes))) << c.attributes;
        EXPECT_EQ (player.getMode(), c.mode) << c.attributes;
        EXPECT_EQ (player.getSelectedPattern(), c.selected) << c.attributes;
    }
}

TEST (SongState, ModeAndSelectionSurviveASaveAndLoadAndInitBringsBackPatternZero)
{
    OndrelProcessor source;
    source.getEngine().getPatternBank().setChain ({ 9 });
    source.getEngine().getSongPlayer().setMode (PlayMode::Song);
    source.getEngine().getSongPlayer().selectPattern (22);

    OndrelProcessor target;
    ASSERT_TRUE (target.loadStateTree (source.createStateTree()));
    EXPECT_EQ (target.getEngine().getSongPlayer().getMode(), PlayMode::Song) << "a one-bar song stays a song";
    EXPECT_EQ (target.getEngine().getSongPlayer().getSelectedPattern(), 22);

    // A bare parameter tree leaves the patterns and therefore the song settings alone.
    ASSERT_TRUE (target.loadStateTree (source.parameters.copyState()));
    EXPECT_EQ (target.getEngine().getSongPlayer().getSelectedPattern(), 22);

    target.resetToInit();
    EXPECT_EQ (target.getEngine().getSongPlayer().getMode(), PlayMode::Pattern);
    EXPECT_EQ (target.getEngine().getSongPlayer().getSelectedPattern(), 0);
}

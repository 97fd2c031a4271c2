/*
 * Tests how a saved document's Patterns element sets the song player's mode, selected pattern and
 * loop range and the pattern names. Each test builds a processor, loads an XML document whose root
 * is OndrelState through loadStateTree or the host blob, and reads the values back from the
 * engine. Other tests save a processor's state and load it into a fresh one, then check that
 * resetToInit returns each setting to its initial value.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
// Wraps the attributes in an otherwise empty Patterns element; the parse result is dereferenced
// unchecked, so the attributes must form valid XML.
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
    // An unknown mode falls back to the chain rule: "5 6" has two bars, so it plays as the song.
    // The selection is clamped to 0..63: 99 gives 63 and -3 gives 0. A non-number gives 0, and
    // without a selection the first bar's pattern is shown.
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
        // No case expects 40, so every expected selection has to come from the loaded document.
        player.selectPattern (40);

        ASSERT_TRUE (processor.loadStateTree (stateWithPatterns (c.attributes))) << c.attributes;
        EXPECT_EQ (player.getMode(), c.mode) << c.attributes;
        EXPECT_EQ (player.getSelectedPattern(), c.selected) << c.attributes;
    }
}

TEST (SongState, ModeAndSelectionSurviveASaveAndLoadAndInitBringsBackPatternZero)
{
    OndrelProcessor source;
    // A one-bar chain would load as Pattern mode by the chain rule, so the Song result checked
    // below proves the mode itself was saved. Likewise 22 differs from the chain's 9, which proves
    // the selection was saved.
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

    // Init clears the Song mode and selection 22 that the loaded document set.
    target.resetToInit();
    EXPECT_EQ (target.getEngine().getSongPlayer().getMode(), PlayMode::Pattern);
    EXPECT_EQ (target.getEngine().getSongPlayer().getSelectedPattern(), 0);
}

TEST (SongState, LoopRangeAndPatternNamesSurviveASaveAndAHostBlobAndInitClearsThem)
{
    OndrelProcessor source;
    source.getEngine().getPatternBank().setChain ({ 0, 1, 2, 3 });
    source.getEngine().getSongPlayer().setLoop (1, 2);
    source.getEngine().getPatternNames().set (0, "Intro");
    source.getEngine().getPatternNames().set (63, "Drop \xc3\xbc"); // UTF-8 kept whole

    // A preset document and the host's blob carry both.
    OndrelProcessor fromDocument, fromBlob;
    ASSERT_TRUE (fromDocument.loadStateTree (source.createStateTree()));
    // The blob goes through getStateInformation and setStateInformation, the binary path a host
    // uses, unlike the tree handed over directly above.
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    fromBlob.setStateInformation (blob.getData(), (int) blob.getSize());

    // Both paths must give the same loop and the same names as the source.
    for (auto* target : { &fromDocument, &fromBlob })
    {
        EXPECT_EQ (target->getEngine().getSongPlayer().getLoop(), (SongPlayer::Loop { 1, 2 }));
        EXPECT_EQ (target->getEngine().getPatternNames(), source.getEngine().getPatternNames());
    }

    fromDocument.resetToInit();
    EXPECT_FALSE (fromDocument.getEngine().getSongPlayer().getLoop().isOn());
    EXPECT_TRUE (fromDocument.getEngine().getPatternNames().isEmpty());
}

TEST (SongState, LoopAndNamesAreOptionalAndOddValuesAreClampedOrDropped)
{
    struct Case
    {
        const char* patterns;
        SongPlayer::Loop loop;
        std::vector<std::pair<int, std::string>> names;
    };
    // Clamping and dropping: an end of 300 becomes 255. A start after the end, a negative start,
    // or anything but two numbers leaves the loop off. Names are trimmed, and indices outside
    // 0..63 or missing are dropped. A tab is removed, and text is cut to 24 characters ("A name
    // far longer than a").
    const Case cases[] {
        { R"(<Patterns chain="0 1"/>)", {}, {} }, // an older document: no loop, no names
        { R"(<Patterns loop="2 5"/>)", { 2, 5 }, {} },
        { R"(<Patterns loop="3 300"/>)", { 3, 255 }, {} },
        { R"(<Patterns loop="5 2"/>)", {}, {} },
        { R"(<Patterns loop="-1 2"/>)", {}, {} },
        { R"(<Patterns loop="x"/>)", {}, {} },
        { R"(<Patterns loop="1 2 3"/>)", {}, {} },
        { R"(<Patterns><Name index="4" text="  Verse "/><Name index="64" text="Gone"/><Name index="-1" text="Gone"/></Patterns>)",
          {}, { { 4, "Verse" } } },
        { R"(<Patterns><Name index="7" text="A name far longer than any pattern needs"/></Patterns>)",
          {}, { { 7, "A name far longer than a" } } },
        { R"(<Patterns><Name index="2" text="Break&#9;down"/><Name text="no index"/></Patterns>)", {}, { { 2, "Breakdown" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.patterns);
        OndrelProcessor processor;
        // What was there before goes: a loaded document replaces the loop and every name.
        processor.getEngine().getSongPlayer().setLoop (0, 0);
        processor.getEngine().getPatternNames().set (9, "Old");

        const auto xml = juce::parseXML (juce::String ("<OndrelState>") + c.patterns + "</OndrelState>");
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (processor.loadStateTree (juce::ValueTree::fromXml (*xml)));

        // An empty expected loop means the loop (0, 0) set before loading has to be cleared by a
        // document with no loop.
        EXPECT_EQ (processor.getEngine().getSongPlayer().getLoop(), c.loop);
        PatternNames expected;
        for (const auto& [number, name] : c.names)
            expected.set (number, name);
        // The whole name set is compared, so name 9 "Old" must be gone after the load.
        EXPECT_EQ (processor.getEngine().getPatternNames(), expected);
    }
}

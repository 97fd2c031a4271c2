/*
 * Tests the preset file layer: giving a chosen file name the preset extension, the default folder,
 * saving a state tree as an XML document and reading it back, and refusing anything that is not a
 * preset. Saves are checked to replace an existing file whole, or to leave it untouched when they
 * fail, with no extra file left in the folder. Reading is checked against malformed, binary,
 * deeply nested and differently encoded content. Each of these must leave a processor's state and
 * revision as they were. makeDistinct gives the saved or guarded state values that a fresh
 * processor would not have.
 */
#include "engine/PresetFile.h"
#include "support/PatternBankComparison.h"
#include "support/ProcessorFixture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_MAC
 #include <csignal>
 #include <sys/resource.h>
#endif

namespace
{
// A processor whose state differs from a fresh one in a parameter and in the patterns.
void makeDistinct (OndrelProcessor& processor)
{
    // Each change departs from a fresh processor's state: one parameter, a synth step with gate
    // and note, a drum step, and a two-entry chain. A load that silently fell back to defaults, or
    // a round trip that dropped a field, would then show up in the comparisons.
    processor.parameterRefs.filterCutoff.setValueNotifyingHost (0.123f);
    auto& bank = processor.getEngine().getPatternBank();
    bank.synthPatterns[12].steps[3].gate = true;
    bank.synthPatterns[12].steps[3].note = 50;
    bank.drumPatterns[0].steps[4][5].active = true;
    bank.setChain ({ 0, 12 });
}
} // namespace

TEST (PresetFile, TheChosenNameAlwaysEndsInTheOndrelExtension)
{
    // The written name drops everything from the first dot onward and adds the preset extension,
    // so "My.Preset" becomes "My.ondrel" rather than "My.Preset.ondrel". A name that already ends
    // in the extension is kept as it is, spaces included.
    struct Case { const char* chosen; const char* written; const char* presetName; };
    const Case cases[] = {
        { "Bass", "Bass.ondrel", "Bass" },
        { "Bass.txt", "Bass.ondrel", "Bass" },
        { "My.Preset", "My.ondrel", "My" },
        { "Acid.ondrel", "Acid.ondrel", "Acid" },
        { "My Preset.ondrel", "My Preset.ondrel", "My Preset" },
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& c : cases)
    {
        // The preset name expected for each case is the written file name without its extension.
        const auto file = PresetFile::withPresetExtension (folder.getChildFile (c.chosen));
        EXPECT_EQ (file, folder.getChildFile (c.written)) << c.chosen;
        EXPECT_EQ (PresetFile::presetNameOf (file), c.presetName) << c.chosen;
    }
}

TEST (PresetFile, TheDialogsStartInOndrelPresetsInsideDocuments)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (PresetFile::defaultFolder(), documents.getChildFile ("Ondrel").getChildFile ("Presets"));
}

TEST (PresetFile, ASavedPresetIsTheStateDocumentWithItsNameAndReloadsIdentically)
{
    ScratchFolder folder;
    OndrelProcessor source;
    makeDistinct (source);
    // The two folder levels do not exist yet, so the save has to create them. The final listing
    // shows only "Deep" at the top of the scratch folder, so nothing else was written beside it.
    const auto file = folder.file ("Deep/Er/Bass.ondrel");

    ASSERT_TRUE (PresetFile::save (source.createStateTree(), file)) << "parent folders are created as needed";

    const auto text = file.loadFileAsString();
    // The file must be UTF-8 XML whose root is the state type with format version 4. Its preset
    // name is taken from the file name and not from anything in the state.
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)")) << text.substring (0, 80);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OndrelState");
    EXPECT_EQ (xml->getStringAttribute ("version"), "4");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Bass");

    OndrelProcessor target;
    ASSERT_TRUE (target.loadStateTree (PresetFile::read (file)));
    EXPECT_TRUE (banksMatch (source.getEngine().getPatternBank(), target.getEngine().getPatternBank()));
    // Comparing the whole recreated tree as well as the banks catches parameters and settings that
    // the bank comparison does not cover.
    EXPECT_TRUE (target.createStateTree().isEquivalentTo (source.createStateTree()));
    EXPECT_EQ (folder.fileNames(), juce::StringArray { "Deep" });
}

TEST (PresetFile, SavingOverAnOldPresetReplacesItAndLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    const auto file = folder.file ("Bass.ondrel");
    // The existing file has different content. After the save the folder still holds just that one
    // name, so no temporary file remains beside it.
    ASSERT_TRUE (file.replaceWithText ("old content"));

    OndrelProcessor processor;
    ASSERT_TRUE (PresetFile::save (processor.createStateTree(), file));

    EXPECT_TRUE (PresetFile::read (file).hasType ("OndrelState"));
    EXPECT_EQ (folder.fileNames(), juce::StringArray { "Bass.ondrel" });
}

TEST (PresetFile, AFailedSaveKeepsWhatWasThereAndLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    OndrelProcessor processor;
    const auto state = processor.createStateTree();

    // Three failure paths are checked: the target is a directory, the parent is a plain file, and
    // the tree is invalid. Each save must return false and leave the existing content exactly as
    // it was.
    const auto directory = folder.file ("Taken.ondrel");
    ASSERT_TRUE (directory.createDirectory());
    ASSERT_TRUE (directory.getChildFile ("inside.txt").replaceWithText ("kept"));
    EXPECT_FALSE (PresetFile::save (state, directory)) << "the target is a folder";
    EXPECT_EQ (directory.getChildFile ("inside.txt").loadFileAsString(), "kept");

    const auto notAFolder = folder.file ("plain.txt");
    ASSERT_TRUE (notAFolder.replaceWithText ("kept too"));
    EXPECT_FALSE (PresetFile::save (state, notAFolder.getChildFile ("Bass.ondrel"))) << "the parent is a file";
    EXPECT_EQ (notAFolder.loadFileAsString(), "kept too");

    const auto old = folder.file ("Old.ondrel");
    ASSERT_TRUE (old.replaceWithText ("the old preset"));
    EXPECT_FALSE (PresetFile::save (juce::ValueTree(), old)) << "no document to write";
    EXPECT_EQ (old.loadFileAsString(), "the old preset");

    // The sorted listing holds only the three entries the test made itself, so no failed attempt
    // left a partial file behind.
    EXPECT_EQ (folder.fileNames(), (juce::StringArray { "Old.ondrel", "Taken.ondrel", "plain.txt" }));
}

#if JUCE_LINUX || JUCE_MAC
TEST (PresetFile, AWriteThatRunsOutOfSpaceLeavesTheOldPresetWhole)
{
    ScratchFolder folder;
    const auto file = folder.file ("Bass.ondrel");
    ASSERT_TRUE (file.replaceWithText ("the old preset"));
    OndrelProcessor processor;
    const auto state = processor.createStateTree();

    // A file size limit makes the write fail part-way, as a full disk would.
    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    // Under a file size limit, a write past the limit raises SIGXFSZ, which by default ends the
    // process. Ignoring the signal turns that into an error return from the write. The previous
    // handler is put back afterwards.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered and the hard limit stays as it was, which is what allows the
    // original soft limit to be restored later without privileges.
    small.rlim_cur = 512;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto saved = PresetFile::save (state, file);

    // The limit and the handler are restored before any expectation is checked, so later tests
    // never run under the small limit.
    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (file.loadFileAsString(), "the old preset");
    EXPECT_EQ (folder.fileNames(), juce::StringArray { "Bass.ondrel" });
}
#endif

TEST (PresetFile, FilesThatAreNotPresetsAreRefusedAndChangeNothing)
{
    ScratchFolder folder;
    OndrelProcessor good;
    ASSERT_TRUE (PresetFile::save (good.createStateTree(), folder.file ("good.ondrel")));
    const auto goodText = folder.file ("good.ondrel").loadFileAsString();

    // Text cases are stored as their UTF-8 bytes, with no terminating zero.
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    const char sound[] = "RIFF\x24\x08\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00";
    const char picture[] = "\xff\xd8\xff\xe0\x00\x10JFIF";
    // Documents that would load, but for bytes that are not UTF-8: the parser would step past the end of the text
    // on the broken closing tag.
    const char brokenTag[] = "<OndrelState version=\"2\"><Patterns chain=\"5\"/></OndrelSta\xff\xff\xff\xff\xfftate>";
    const char latin1[] = "<OndrelState version=\"2\" presetName=\"Caf\xe9\"/>";

    // Contents are held as raw bytes so that cases can include zero bytes and bytes that are not
    // valid UTF-8. The two markup cases drop the literal's trailing zero with sizeof - 1, while
    // the binary cases keep it.
    struct Case { const char* name; juce::MemoryBlock content; };
    const Case cases[] = {
        { "x.ondrel", text ("just some words, not XML") },
        { "empty.ondrel", {} },
        { "truncated.ondrel", text (goodText.substring (0, goodText.length() / 2)) },
        { "foreign.ondrel", text (R"(<?xml version="1.0"?><Preset version="2"><OndrelParameters/></Preset>)") },
        { "sound.ondrel", juce::MemoryBlock (sound, sizeof (sound)) },
        { "picture.ondrel", juce::MemoryBlock (picture, sizeof (picture)) },
        { "broken-tag.ondrel", juce::MemoryBlock (brokenTag, sizeof (brokenTag) - 1) },
        { "latin1.ondrel", juce::MemoryBlock (latin1, sizeof (latin1) - 1) },
        // The parser would loop for ever on an instruction followed by text inside an element.
        { "instruction.ondrel", text (R"(<?xml version="1.0"?><OndrelState version="2"><?x?>y</OndrelState>)") },
        // The parser descends one call per element and would run out of stack.
        { "deep.ondrel", text ("<OndrelState>" + juce::String::repeatedString ("<a>", 100000)
                               + juce::String::repeatedString ("</a>", 100000) + "</OndrelState>") },
    };

    // The processor starts out distinct from a fresh one, so a refused load that reset it to
    // defaults would still fail the final comparison.
    OndrelProcessor processor;
    makeDistinct (processor);
    const auto before = processor.createStateTree();

    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()));
        // Every case must produce a tree that loadStateTree refuses. Each file is written afresh
        // just before it is read.
        EXPECT_FALSE (processor.loadStateTree (PresetFile::read (file))) << c.name;
    }
    // A file that does not exist must be refused in the same way.
    EXPECT_FALSE (processor.loadStateTree (PresetFile::read (folder.file ("missing.ondrel"))));

    EXPECT_TRUE (before.isEquivalentTo (processor.createStateTree()));
    // A revision still at zero shows that none of the refused loads counted as a change of state.
    EXPECT_EQ (processor.stateRevision.load(), 0);
}

TEST (PresetFile, AUtf16PresetWithItsByteOrderMarkIsRead)
{
    ScratchFolder folder;
    const auto file = folder.file ("wide.ondrel");
    // The text is written as little-endian UTF-16 after the byte order mark, one 16-bit unit per
    // character, which is enough for this plain ASCII text. Reading must still find chain entry 7.
    const juce::String text (R"(<OndrelState version="2"><Patterns chain="7"/></OndrelState>)");
    juce::MemoryOutputStream wide;
    wide.writeByte ((char) 0xff);
    wide.writeByte ((char) 0xfe);
    for (auto c : text)
        wide.writeShort ((short) c);
    ASSERT_TRUE (file.replaceWithData (wide.getData(), wide.getDataSize()));

    OndrelProcessor processor;
    EXPECT_TRUE (processor.loadStateTree (PresetFile::read (file)));
    EXPECT_EQ (processor.getEngine().getPatternBank().getChainEntry (0), 7);
}

TEST (PresetFile, MessagesNameThePathOrTheFile)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x.ondrel");
    // The save message carries the full path, while the not-a-preset message names only the file.
    EXPECT_EQ (PresetFile::saveFailedMessage (file), "Could not save " + file.getFullPathName());
    EXPECT_EQ (PresetFile::notAPresetMessage (file), "x.ondrel is not a valid Ondrel preset.");
}

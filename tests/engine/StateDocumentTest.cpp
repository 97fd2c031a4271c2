/*
 * Tests the processor's saved state document and its readers. The document is an OndrelState root
 * with version and writer, an OndrelParameters child and a Patterns child. The Patterns child
 * lists only patterns that have a gate or a hit, with spaced value lists and three decimals. State
 * is carried either as a host blob through getStateInformation and setStateInformation, or
 * directly through createStateTree and loadStateTree. patternsToTree and patternsFromTree are also
 * driven on their own to check clamping, defaults and the skipping of unknown nodes. stateRevision
 * must rise by one for each accepted load and stay put for rejected documents or broken blobs.
 */
#include "engine/StateDocument.h"
#include "sequencer/DemoPatterns.h"
#include "support/PatternBankComparison.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Returns an invalid tree when the text does not parse, so callers can test isValid or pass it on
// as a foreign document.
juce::ValueTree treeFromXml (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// A bank loaded from "<Patterns ...>" text; starts from the demo so that a missed reset shows.
std::unique_ptr<PatternBank> bankFromPatternsXml (const juce::String& xmlText)
{
    // Loading the demo first means a reader that failed to reset the bank would leave demo content
    // visible to the checks.
    auto bank = std::make_unique<PatternBank>();
    loadDemoPatterns (*bank);
    const auto tree = treeFromXml (xmlText);
    EXPECT_TRUE (tree.isValid()) << xmlText;
    patternsFromTree (tree, *bank);
    return bank;
}

// Copies the chain out as a vector so whole chains can be compared with EXPECT_EQ in one line.
std::vector<int> chainOf (const PatternBank& bank)
{
    std::vector<int> chain;
    for (int i = 0; i < bank.getChainLength(); ++i)
        chain.push_back (bank.getChainEntry (i));
    return chain;
}

float toThousandths (float value) { return (float) (std::round ((double) value * 1000.0) / 1000.0); }

// Patterns 0, 2 and 63 have gates, 0, 5 and 63 have hits; pattern 7 (synth) and 8 (drum) carry edits but no gate
// or hit, so a document drops them. With asReadBack the bank holds what a reader of the document gets instead.
void fillPatterns (PatternBank& bank, bool asReadBack)
{
    // Clears the bank first, so any pattern the loops below do not touch stays at its defaults and
    // is dropped by a document.
    bank.resetAll();
    bank.setChain ({ 2, 0, 63, 2, 5 });

    for (int p : { 0, 2, 63 })
    {
        auto& synth = bank.synthPatterns[(size_t) p];
        // Gives each pattern its own length: p 0 gives 3, p 2 gives 5 and p 63 gives 3 + 7 = 10.
        synth.length = 3 + p % 14;
        synth.transpose = p == 0 ? -24 : (p == 2 ? 7 : 24);
        for (int s = 0; s < SynthPattern::numSteps; ++s)
        {
            auto& step = synth.steps[(size_t) s];
            // Taking the value modulo 128 keeps every note inside 0..127, so nothing here is
            // altered by clamping on read.
            step.note = (p * 7 + s * 9) % 128;
            // Steps 1, 4, 7 and so on have no gate while the rest do, so each of these patterns
            // has gates and is written.
            step.gate = s % 3 != 1;
            step.accent = s % 4 == 0;
            step.slide = s % 5 == 2;
        }
    }

    for (int p : { 0, 5, 63 })
    {
        auto& drum = bank.drumPatterns[(size_t) p];
        // Drum lengths are 1 for p 0, 6 for p 5 and 16 for p 63.
        drum.length = 1 + p % 16;
        for (int row = 0; row < DrumPattern::numRows; ++row)
            for (int s = 0; s < DrumPattern::numSteps; ++s)
            {
                auto& step = drum.steps[(size_t) row][(size_t) s];
                // Since 176 is 11 rows times 16 steps, k is different for every pattern, row and
                // step, so no two steps share values.
                const auto k = (float) (p * 176 + row * 16 + s);
                // fmod keeps level and decay in [0, 1) and tuning in [-24, 24), inside the ranges
                // the reader clamps to.
                const auto level = std::fmod (k * 0.0123457f, 1.0f);
                const auto tuning = std::fmod (k * 0.7654321f, 48.0f) - 24.0f;
                const auto decay = std::fmod (k * 0.0345679f, 1.0f);
                step.active = (row + s + p) % 3 == 0;
                // A read-back bank stores the rounded value, because the document keeps only three
                // decimals of each float.
                step.level = asReadBack ? toThousandths (level) : level;
                step.tuning = asReadBack ? toThousandths (tuning) : tuning;
                step.decay = asReadBack ? toThousandths (decay) : decay;
            }
    }

    // Patterns 7 and 8 get edits only in the bank that is saved; the expected read-back bank
    // leaves them at defaults, since a document omits patterns without a gate or hit.
    if (! asReadBack)
    {
        auto& synth = bank.synthPatterns[7];
        synth.steps[3].note = 99;
        synth.steps[3].accent = true;
        synth.length = 3;
        synth.transpose = 5;

        auto& drum = bank.drumPatterns[8];
        drum.steps[4][4].level = 0.1f;
        drum.steps[4][4].tuning = -3.0f;
        drum.length = 7;
    }
}

// Moves every parameter away from its default: another choice, the other bool state, or a float somewhere inside.
void moveEveryParameter (OndrelProcessor& processor)
{
    // Assumes every parameter is a RangedAudioParameter; the assert stops the test at once if one
    // is not.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto steps = ranged->getNumSteps();
        // For a discrete parameter, 1 / (steps - 1) is the second choice; with 3 steps that is
        // 0.5. Continuous parameters start at an arbitrary interior point.
        auto value = ranged->isDiscrete() ? 1.0f / (float) (steps - 1) : 0.3719f;
        // The comparison is made in real units, so a candidate that lands on the default is
        // swapped for the first choice or another interior point.
        if (std::abs (ranged->convertFrom0to1 (value) - ranged->convertFrom0to1 (ranged->getDefaultValue())) < 1.0e-6f)
            value = ranged->isDiscrete() ? 0.0f : 0.6183f;
        ranged->setValueNotifyingHost (value);
        // Proves that each parameter really left its default, so a round trip cannot pass just by
        // reading defaults back.
        ASSERT_NE (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }
}

// Compares normalised values index by index, relying on both processors exposing their parameters
// in the same order, and reports the first mismatch by parameter ID.
testing::AssertionResult sameParameters (OndrelProcessor& expected, OndrelProcessor& seen)
{
    const auto& a = expected.getParameters();
    const auto& b = seen.getParameters();
    for (int i = 0; i < a.size(); ++i)
    {
        const auto* e = dynamic_cast<juce::RangedAudioParameter*> (a[i]);
        const auto* s = dynamic_cast<juce::RangedAudioParameter*> (b[i]);
        if (std::abs (e->getValue() - s->getValue()) > 1.0e-6f)
            return testing::AssertionFailure() << e->getParameterID() << ": expected " << e->getValue() << ", seen "
                                               << s->getValue();
    }
    return testing::AssertionSuccess();
}

// A host blob holding any text: the framework's tag, the text's length and the text. The framework itself can only
// write documents without text or instructions.
juce::MemoryBlock blobOfText (const juce::String& text)
{
    // tagged is used only to borrow the framework's four-byte tag, so the forged blob is
    // recognised as a framework XML blob.
    juce::MemoryBlock blob, tagged;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OndrelState"), tagged);
    juce::MemoryOutputStream out (blob, false);
    out.write (tagged.getData(), 4);
    // The length counts the text's UTF-8 bytes plus the terminating zero written below.
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    // Flushed before returning so the block holds exactly the bytes written.
    out.flush();
    return blob;
}

// Wraps getStateInformation so a processor's host blob can be taken in one expression.
juce::MemoryBlock blobOf (OndrelProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace

// A fresh processor holds the demo, so only pattern 0 has a synth and a drum node, and the drum
// node carries all 11 rows as Track children.
TEST (StateDocument, AFreshProcessorWritesVersionWriterParametersChainAndTheDemoPatterns)
{
    OndrelProcessor processor;
    const auto state = processor.createStateTree();

    EXPECT_EQ (state.getType().toString(), "OndrelState");
    EXPECT_EQ (state.getProperty ("version").toString(), "4");
    // The version set in the top CMakeLists.txt, not one written into the code somewhere.
    EXPECT_EQ (state.getProperty ("writer").toString(), "Ondrel " ONDREL_PROJECT_VERSION);
    // ASSERT rather than EXPECT, so the getChild calls below never index past the children
    // present.
    ASSERT_EQ (state.getNumChildren(), 2);

    const auto parameterTree = state.getChild (0);
    EXPECT_EQ (parameterTree.getType().toString(), "OndrelParameters");
    EXPECT_EQ (parameterTree.getNumChildren(), numParameters);
    // Each PARAM must name a parameter the processor actually has and must carry a value.
    for (const auto& param : parameterTree)
    {
        EXPECT_EQ (param.getType().toString(), "PARAM");
        EXPECT_NE (processor.parameters.getParameter (param.getProperty ("id").toString()), nullptr);
        EXPECT_TRUE (param.hasProperty ("value"));
    }

    const auto patterns = state.getChild (1);
    EXPECT_EQ (patterns.getType().toString(), "Patterns");
    EXPECT_EQ (patterns.getProperty ("chain").toString(), "0");
    EXPECT_EQ (patterns.getProperty ("mode").toString(), "pattern");
    EXPECT_EQ (patterns.getProperty ("selected").toString(), "0");
    ASSERT_EQ (patterns.getNumChildren(), 2);
    EXPECT_EQ (patterns.getChild (0).getType().toString(), "Synth");
    EXPECT_EQ (patterns.getChild (0).getProperty ("index").toString(), "0");
    const auto drum = patterns.getChild (1);
    EXPECT_EQ (drum.getType().toString(), "Drum");
    EXPECT_EQ (drum.getProperty ("index").toString(), "0");
    ASSERT_EQ (drum.getNumChildren(), 11);
    for (int row = 0; row < 11; ++row)
    {
        EXPECT_EQ (drum.getChild (row).getType().toString(), "Track");
        EXPECT_EQ (drum.getChild (row).getProperty ("index").toString(), juce::String (row));
    }
}

// Builds an empty bank by hand so the exact text of each list, including the defaults of untouched
// steps, can be checked.
TEST (StateDocument, WritesPatternsInNumberOrderWithSpacedListsAndThreeDecimals)
{
    auto bank = std::make_unique<PatternBank>();
    bank->setChain ({ 3, 5, 0 });
    auto& synth = bank->synthPatterns[9];
    synth.length = 12;
    synth.transpose = -7;
    synth.steps[0].gate = true;
    synth.steps[1].note = 0;
    synth.steps[1].accent = true;
    synth.steps[15].slide = true;
    synth.steps[15].note = 127;
    // A single gate in synth pattern 4 is enough for it to be written; drum pattern 4 is written
    // because row 2 has an active step.
    bank->synthPatterns[4].steps[2].gate = true;
    auto& drum = bank->drumPatterns[4];
    drum.length = 16;
    drum.steps[2][0].active = true;
    drum.steps[2][0].level = 1.0f;
    drum.steps[2][1].tuning = -1.5f;
    drum.steps[2][2].decay = 0.12345f;
    drum.steps[2][3].tuning = 24.0f;

    // Children come out ordered by pattern number, with Synth before Drum for the same number:
    // Synth4, Drum4, Synth9.
    const auto patterns = patternsToTree (*bank);

    EXPECT_EQ (patterns.getProperty ("chain").toString(), "3 5 0");
    ASSERT_EQ (patterns.getNumChildren(), 3);
    // Joins the type and the index so that one comparison checks both.
    EXPECT_EQ (patterns.getChild (0).getType().toString() + patterns.getChild (0).getProperty ("index").toString(), "Synth4");
    EXPECT_EQ (patterns.getChild (1).getType().toString() + patterns.getChild (1).getProperty ("index").toString(), "Drum4");
    EXPECT_EQ (patterns.getChild (2).getType().toString() + patterns.getChild (2).getProperty ("index").toString(), "Synth9");

    const auto s = patterns.getChild (2);
    EXPECT_EQ (s.getProperty ("length").toString(), "12");
    EXPECT_EQ (s.getProperty ("transpose").toString(), "-7");
    // Untouched steps show the defaults: note 36, level 0.750, tuning 0.000 and decay 0.500. The
    // 0.12345 decay is written as 0.123.
    EXPECT_EQ (s.getProperty ("notes").toString(), "36 0 36 36 36 36 36 36 36 36 36 36 36 36 36 127");
    EXPECT_EQ (s.getProperty ("gates").toString(), "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ (s.getProperty ("accents").toString(), "0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ (s.getProperty ("slides").toString(), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1");

    const auto d = patterns.getChild (1);
    EXPECT_EQ (d.getProperty ("length").toString(), "16");
    ASSERT_EQ (d.getNumChildren(), 11);
    const auto track = d.getChild (2);
    EXPECT_EQ (track.getProperty ("active").toString(), "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ (track.getProperty ("level").toString(),
               "1.000 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750 0.750");
    EXPECT_EQ (track.getProperty ("tuning").toString(),
               "0.000 -1.500 0.000 24.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000");
    EXPECT_EQ (track.getProperty ("decay").toString(),
               "0.500 0.500 0.123 0.500 0.500 0.500 0.500 0.500 0.500 0.500 0.500 0.500 0.500 0.500 0.500 0.500");
    // Every row is written even when it has no active step, as the all-zero active list of row 0
    // shows.
    EXPECT_EQ (d.getChild (0).getProperty ("active").toString(), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
}

TEST (StateDocument, HostBlobBringsBackEveryParameterAndEveryNonEmptyPattern)
{
    OndrelProcessor source;
    moveEveryParameter (source);
    // The saved bank holds unrounded floats and the edited but empty patterns 7 and 8.
    fillPatterns (source.getEngine().getPatternBank(), false);

    const auto blob = blobOf (source);
    OndrelProcessor target;
    target.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_TRUE (sameParameters (source, target));
    auto expected = std::make_unique<PatternBank>();
    // The expected bank is the read-back form: rounded to three decimals and without patterns 7
    // and 8.
    fillPatterns (*expected, true);
    EXPECT_TRUE (banksMatch (*expected, target.getEngine().getPatternBank()));
    // One accepted blob raises the revision from 0 to 1.
    EXPECT_EQ (target.stateRevision.load(), 1);

    // Saving again gives the same document: nothing drifts on a second round.
    EXPECT_TRUE (target.createStateTree().isEquivalentTo (source.createStateTree()))
        << target.createStateTree().toXmlString() << "\nversus\n" << source.createStateTree().toXmlString();
}

TEST (StateDocument, ATreeLoadedDirectlyMatchesTheBlobRoute)
{
    OndrelProcessor source;
    moveEveryParameter (source);
    fillPatterns (source.getEngine().getPatternBank(), false);

    OndrelProcessor target;
    // loadStateTree returns true for an accepted document, and the result must equal what the blob
    // route gives.
    EXPECT_TRUE (target.loadStateTree (source.createStateTree()));

    EXPECT_TRUE (sameParameters (source, target));
    auto expected = std::make_unique<PatternBank>();
    fillPatterns (*expected, true);
    EXPECT_TRUE (banksMatch (*expected, target.getEngine().getPatternBank()));
}

TEST (StateDocument, ChainTextIsSplitAtEverySpaceAndClamped)
{
    struct Case { const char* patterns; std::vector<int> chain; };
    // Unreadable entries such as "x" and empty ones such as the gap in "1  2" read as 0. Numbers
    // are clamped to 0..63, and a missing or empty chain gives {0}.
    const Case cases[] = {
        { R"(<Patterns chain="3 x 70"/>)", { 3, 0, 63 } },
        { R"(<Patterns/>)", { 0 } },
        { R"(<Patterns chain=""/>)", { 0 } },
        { R"(<Patterns chain="1  2"/>)", { 1, 0, 2 } },
        { R"(<Patterns chain="-5 12 99999999999"/>)", { 0, 12, 63 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chainOf (*bankFromPatternsXml (c.patterns)), c.chain) << c.patterns;

    // 300 entries of 7; only the length is checked, and it stops at 256.
    std::vector<int> numbers (300, 7);
    juce::StringArray texts;
    for (auto n : numbers)
        texts.add (juce::String (n));
    const auto longChain = bankFromPatternsXml ("<Patterns chain=\"" + texts.joinIntoString (" ") + "\"/>");
    EXPECT_EQ (longChain->getChainLength(), 256);
}

TEST (StateDocument, SynthNodesAreClampedAndMissingValuesKeepDefaults)
{
    struct Case { const char* synth; int pattern; int length; int transpose; };
    // Index is clamped to 0..63, length to 1..16 and transpose to -24..24. A missing or unreadable
    // value keeps the default: index 0, length 16, transpose 0.
    const Case cases[] = {
        { R"(<Synth index="70" length="0" transpose="-30" gates="1"/>)", 63, 1, -24 },
        { R"(<Synth index="-4" length="99" transpose="30" gates="1"/>)", 0, 16, 24 },
        { R"(<Synth gates="1"/>)", 0, 16, 0 },
        { R"(<Synth index="12" length="7" transpose="x" gates="1"/>)", 12, 7, 0 },
    };

    for (const auto& c : cases)
    {
        // Every case has gates="1", so step 0 of the chosen pattern must have a gate after
        // reading.
        const auto bank = bankFromPatternsXml (juce::String ("<Patterns>") + c.synth + "</Patterns>");
        const auto& pattern = bank->synthPatterns[(size_t) c.pattern];
        EXPECT_EQ ((int) pattern.length, c.length) << c.synth;
        EXPECT_EQ ((int) pattern.transpose, c.transpose) << c.synth;
        EXPECT_TRUE (pattern.steps[0].gate) << c.synth;
        EXPECT_EQ ((int) bank->synthPatterns[0].steps[1].note, 36) << "the demo is reset before reading: " << c.synth;
    }
}

TEST (StateDocument, ShortAndLongStepListsFillOnlyTheStepsTheyHave)
{
    // The notes list has ten entries, the gates list five, the accents list eighteen and the
    // slides list one.
    const auto bank = bankFromPatternsXml (R"(<Patterns>
        <Synth index="3" notes="40 41 42 43 44 45 46 47 48 200" gates="1 0 2 x -1"
               accents="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1" slides="1"/>
        </Patterns>)");
    const auto& steps = bank->synthPatterns[3].steps;

    for (int s = 0; s < 9; ++s)
        EXPECT_EQ ((int) steps[(size_t) s].note, 40 + s) << "step " << s;
    // The tenth note, 200, is clamped to 127, and steps beyond the list keep the default note 36.
    EXPECT_EQ ((int) steps[9].note, 127) << "note 200 clamps";
    for (int s = 10; s < 16; ++s)
        EXPECT_EQ ((int) steps[(size_t) s].note, 36) << "step " << s;

    // Gate entries "1", "2" and "-1" read as set; "0" and "x" read as clear.
    const bool gates[] = { true, false, true, false, true };
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ ((bool) steps[(size_t) s].gate, s < 5 && gates[s]) << "step " << s;
        EXPECT_FALSE (steps[(size_t) s].accent) << "entries past the sixteenth are ignored, step " << s;
        EXPECT_EQ ((bool) steps[(size_t) s].slide, s == 0) << "step " << s;
    }
}

TEST (StateDocument, DrumTracksNeedARowIndexAndTheirNumbersAreClamped)
{
    // Tracks without an index, or with row 11 or -1, are skipped rather than clamped, and so is
    // the Other element. Only row 1 is read.
    const auto bank = bankFromPatternsXml (R"(<Patterns>
        <Drum index="6" length="0">
          <Track active="1 1 1" level="0.1 0.1 0.1"/>
          <Track index="11" active="1 1 1"/>
          <Track index="-1" active="1 1 1"/>
          <Track index="1" active="1 0 1 1 1" level="1.7 -0.5 nan 0.9" tuning="-30 30 -1.5" decay="2 -1 0.25"/>
          <Other index="2" active="1"/>
        </Drum>
        </Patterns>)");
    const auto& pattern = bank->drumPatterns[6];

    // Drum length 0 is clamped up to 1.
    EXPECT_EQ ((int) pattern.length, 1);
    for (int row = 0; row < 11; ++row)
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ ((bool) pattern.steps[(size_t) row][(size_t) s].active, row == 1 && s < 5 && s != 1)
                << "row " << row << " step " << s;

    const auto& steps = pattern.steps[1];
    struct Expected { bool active; float level, tuning, decay; };
    // Level is clamped to 0..1 with nan read as 0; tuning to -24..24; decay to 0..1. Steps past a
    // list's end keep the defaults 0.75, 0 and 0.5.
    const Expected expected[] = {
        { true, 1.0f, -24.0f, 1.0f },
        { false, 0.0f, 24.0f, 0.0f },
        { true, 0.0f, -1.5f, 0.25f },
        { true, 0.9f, 0.0f, 0.5f },
        { true, 0.75f, 0.0f, 0.5f },
        { false, 0.75f, 0.0f, 0.5f },
    };
    for (int s = 0; s < 6; ++s)
    {
        const auto& step = steps[(size_t) s];
        EXPECT_EQ ((bool) step.active, expected[s].active) << "step " << s;
        EXPECT_EQ ((float) step.level, expected[s].level) << "step " << s;
        EXPECT_EQ ((float) step.tuning, expected[s].tuning) << "step " << s;
        EXPECT_EQ ((float) step.decay, expected[s].decay) << "step " << s;
    }
}

TEST (StateDocument, LaterNodesOverwriteEarlierOnesAndStrangeNodesAreSkipped)
{
    // Both Synth nodes name pattern 4, and the Mystery node between them is skipped.
    const auto bank = bankFromPatternsXml (R"(<Patterns chain="4">
        <Synth index="4" length="5" notes="50 51" gates="1 1"/>
        <Mystery index="4" length="9"/>
        <Synth index="4" length="6" notes="60"/>
        </Patterns>)");

    const auto& pattern = bank->synthPatterns[4];
    // The later node sets length 6 and note 60 for step 0 only; step 1 keeps 51 and its gate from
    // the first node.
    EXPECT_EQ ((int) pattern.length, 6);
    EXPECT_EQ ((int) pattern.steps[0].note, 60);
    EXPECT_EQ ((int) pattern.steps[1].note, 51) << "the second node leaves what it does not name";
    EXPECT_TRUE (pattern.steps[1].gate);
    EXPECT_FALSE (bank->synthPatterns[0].steps[0].gate) << "the demo was reset";
}

TEST (StateDocument, NodesOfAnotherTypeLeaveTheBankAlone)
{
    auto bank = std::make_unique<PatternBank>();
    loadDemoPatterns (*bank);
    auto demo = std::make_unique<PatternBank>();
    loadDemoPatterns (*demo);

    // A root named Pattern rather than Patterns, and an invalid tree, are ignored without
    // resetting the bank, so the demo stays exactly as loaded.
    patternsFromTree (treeFromXml (R"(<Pattern chain="5"/>)"), *bank);
    patternsFromTree (juce::ValueTree(), *bank);

    EXPECT_TRUE (banksMatch (*demo, *bank));
}

TEST (StateDocument, EmptyPatternsComeBackAsDefaults)
{
    OndrelProcessor source;
    auto& bank = source.getEngine().getPatternBank();
    bank.synthPatterns[0].steps[5].note = 70;
    bank.synthPatterns[0].length = 9;
    bank.synthPatterns[0].transpose = 3;
    for (auto& step : bank.synthPatterns[0].steps)
        step.gate = false; // what the synth CLEAR does: notes stay in memory
    for (auto& row : bank.drumPatterns[0].steps)
        for (auto& step : row)
            step.active = false;
    bank.drumPatterns[0].steps[0][0].level = 1.0f;
    bank.drumPatterns[0].length = 4;

    const auto state = source.createStateTree();
    // The Patterns node is present but has no children.
    EXPECT_EQ (state.getChildWithName ("Patterns").getNumChildren(), 0);

    OndrelProcessor target;
    ASSERT_TRUE (target.loadStateTree (state));
    // The target started with the demo; loading resets it, and the empty patterns come back as a
    // default bank.
    EXPECT_TRUE (banksMatch (*std::make_unique<PatternBank>(), target.getEngine().getPatternBank()));
}

TEST (StateDocument, ABareParameterTreeRestoresParametersAndKeepsPatterns)
{
    OndrelProcessor source;
    moveEveryParameter (source);
    // copyState yields the bare parameter tree, with no OndrelState root and no Patterns node.
    const auto parameterXml = source.parameters.copyState().toXmlString();

    OndrelProcessor target;
    fillPatterns (target.getEngine().getPatternBank(), false);
    auto kept = std::make_unique<PatternBank>();
    // Built unrounded, because the target's patterns must stay untouched, not pass through a
    // document.
    fillPatterns (*kept, false);

    EXPECT_TRUE (target.loadStateTree (treeFromXml (parameterXml)));

    EXPECT_TRUE (sameParameters (source, target));
    EXPECT_TRUE (banksMatch (*kept, target.getEngine().getPatternBank()));
    // A bare parameter tree still counts as one accepted load.
    EXPECT_EQ (target.stateRevision.load(), 1);
}

TEST (StateDocument, AnyVersionOrWriterOrNoneLoadsTheSame)
{
    // Version and writer, whatever their values or absence, have no effect on reading.
    for (const char* version : { R"(version="7")", "", R"(version="banana")", R"(version="4" writer="Ondrel 9.0.0")",
                                 R"(writer="")" })
    {
        OndrelProcessor processor;
        const auto xml = juce::String ("<OndrelState ") + version + R"(>
              <OndrelParameters><PARAM id="bpm" value="150"/></OndrelParameters>
              <Patterns chain="2 1"><Synth index="2" gates="1"/></Patterns>
            </OndrelState>)";

        EXPECT_TRUE (processor.loadStateTree (treeFromXml (xml))) << version;
        EXPECT_FLOAT_EQ (rawValue (processor, processor.parameterRefs.bpm), 150.0f) << version;
        EXPECT_EQ (chainOf (processor.getEngine().getPatternBank()), (std::vector<int> { 2, 1 })) << version;
        EXPECT_TRUE (processor.getEngine().getPatternBank().synthPatterns[2].steps[0].gate) << version;
    }
}

TEST (StateDocument, ParameterValuesFromADocumentAreClampedIntoRange)
{
    OndrelProcessor processor;
    // Values outside a parameter's range are clamped, and an unknown ID is ignored without
    // rejecting the document.
    ASSERT_TRUE (processor.loadStateTree (treeFromXml (R"(<OndrelState>
        <OndrelParameters>
          <PARAM id="bpm" value="9000"/>
          <PARAM id="swing" value="-3"/>
          <PARAM id="filter_cutoff" value="nan"/>
          <PARAM id="no_such_parameter" value="5"/>
        </OndrelParameters></OndrelState>)")));

    const auto& params = processor.parameterRefs;
    EXPECT_FLOAT_EQ (rawValue (processor, params.bpm), 200.0f);
    // The swing value of -3 is lifted to 50, the lower end of its range.
    EXPECT_FLOAT_EQ (rawValue (processor, params.swing), 50.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, params.filterCutoff), params.filterCutoff.getNormalisableRange().start)
        << "a value that is not a number reads as 0 and clamps";
}

TEST (StateDocument, AnEmptyStateRootOnlyRaisesTheRevision)
{
    OndrelProcessor processor;
    moveEveryParameter (processor);
    const auto before = processor.createStateTree();

    // Two empty roots, one with a version, are each accepted without changing parameters or
    // patterns.
    EXPECT_TRUE (processor.loadStateTree (juce::ValueTree ("OndrelState")));
    EXPECT_TRUE (processor.loadStateTree (treeFromXml (R"(<OndrelState version="2"/>)")));

    EXPECT_TRUE (before.isEquivalentTo (processor.createStateTree()));
    EXPECT_EQ (processor.stateRevision.load(), 2) << "one step per accepted load";
}

TEST (StateDocument, ForeignDocumentsAndBrokenBlobsChangeNothing)
{
    OndrelProcessor processor;
    moveEveryParameter (processor);
    fillPatterns (processor.getEngine().getPatternBank(), false);
    const auto before = processor.createStateTree();

    // A root other than OndrelState, a bare Patterns root and an invalid tree are each refused
    // with false.
    for (const auto& tree : { treeFromXml (R"(<Preset version="2"><OndrelParameters/></Preset>)"),
                              treeFromXml (R"(<Patterns chain="5"/>)"), juce::ValueTree() })
        EXPECT_FALSE (processor.loadStateTree (tree)) << tree.toXmlString();

    juce::MemoryBlock good;
    OndrelProcessor other;
    // The blob is built from another processor's state; the cases below cut it up so that none of
    // it reaches this processor.
    fillPatterns (other.getEngine().getPatternBank(), true);
    other.getStateInformation (good);

    const auto xmlBlob = [] (const juce::String& text)
    {
        juce::MemoryBlock blob;
        const auto xml = juce::parseXML (text);
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return blob;
    };

    // A document that would be accepted, but for a byte that is not UTF-8 (0xff) in its chain; and the same blob
    // cut off right after the first byte of a two-byte character.
    auto notUtf8 = xmlBlob (R"(<OndrelState version="2"><Patterns chain="5 5"/></OndrelState>)");
    auto* bytes = static_cast<char*> (notUtf8.getData());
    const char fives[] = "5 5";
    // The search finds the first 5 of "5 5", and one byte on is the space between the two fives.
    auto* space = std::search (bytes, bytes + notUtf8.getSize(), fives, fives + 3) + 1;
    *space = (char) 0xff;
    // Copies the bytes up to and including that position, then replaces the last one with 0xc3, a
    // lead byte whose continuation byte is missing.
    auto cutInACharacter = juce::MemoryBlock (bytes, (size_t) (space - bytes) + 1);
    static_cast<char*> (cutInACharacter.getData())[space - bytes] = (char) 0xc3;

    struct Case { const char* what; juce::MemoryBlock blob; };
    const char junk[] = "definitely not a state blob, just some text";
    const Case cases[] = {
        { "empty", {} },
        { "plain text", juce::MemoryBlock (junk, sizeof (junk)) },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "wrong root", xmlBlob (R"(<Preset version="2"><OndrelParameters/></Preset>)") },
        { "not UTF-8", notUtf8 },
        { "ends inside a character", cutInACharacter },
        // The framework's parser would loop for ever on an instruction followed by text inside an element.
        { "instruction inside", blobOfText (R"(<OndrelState version="2"><Patterns chain="5"/><?x?>y</OndrelState>)") },
        // It descends one call per element and would run out of stack long before the end.
        { "nested too deep", blobOfText ("<OndrelState>" + juce::String::repeatedString ("<a x='>'>", 100000)
                                         + juce::String::repeatedString ("</a>", 100000) + "</OndrelState>") },
    };

    for (const auto& c : cases)
        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
    // A null pointer with size 0 must also be refused.
    processor.setStateInformation (nullptr, 0);

    EXPECT_TRUE (before.isEquivalentTo (processor.createStateTree()));
    // The revision stays 0 because none of the trees or blobs above was accepted.
    EXPECT_EQ (processor.stateRevision.load(), 0);
}

TEST (StateDocument, TextBetweenTheElementsIsIgnored)
{
    // A document has no text content; a hand-edited or damaged one that carries some still loads for its elements.
    const juce::String text (R"(<OndrelState version="2">stray words<Patterns chain="5 6">
        more<Synth index="5" gates="1">and more</Synth></Patterns></OndrelState>)");

    // Forged with blobOfText because the framework cannot write text content between elements.
    const auto blob = blobOfText (text);

    OndrelProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    // The document is accepted once, and its elements are read as if the text were absent.
    EXPECT_EQ (processor.stateRevision.load(), 1);
    EXPECT_EQ (chainOf (processor.getEngine().getPatternBank()), (std::vector<int> { 5, 6 }));
    EXPECT_TRUE (processor.getEngine().getPatternBank().synthPatterns[5].steps[0].gate);
}

TEST (StateDocument, ARepeatedAttributeKeepsItsFirstValueThroughTheNextSave)
{
    // The framework's parser keeps both copies of a repeated attribute; every reader takes the first, and the next
    // save must write that one, not the other.
    const auto repeated = blobOfText (R"(<OndrelState version="2"><OndrelParameters>
        <PARAM id="filter_cutoff" value="5000" value="abc"/></OndrelParameters>
        <Patterns chain="4" chain="9"/></OndrelState>)");
    OndrelProcessor first;
    first.setStateInformation (repeated.getData(), (int) repeated.getSize());
    // ASSERT, so the value checks below run only if the forged blob was accepted.
    ASSERT_EQ (first.stateRevision.load(), 1);
    // The first value, 5000, wins over "abc", and the first chain, 4, wins over 9.
    EXPECT_EQ (rawValue (first, first.parameterRefs.filterCutoff), 5000.0f);
    EXPECT_EQ (chainOf (first.getEngine().getPatternBank()), std::vector<int> { 4 });

    OndrelProcessor second;
    // Saving and loading again must keep the first values, not the second copies.
    const auto blob = blobOf (first);
    second.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (rawValue (second, second.parameterRefs.filterCutoff), 5000.0f);
    EXPECT_EQ (chainOf (second.getEngine().getPatternBank()), std::vector<int> { 4 });
}

TEST (StateDocument, EveryAcceptedBlobRaisesTheRevisionOnce)
{
    OndrelProcessor source;
    // A fresh processor's blob is enough; it is loaded twice below.
    const auto blob = blobOf (source);

    OndrelProcessor target;
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (target.stateRevision.load(), 2);
}

TEST (StateDocument, RowVoicesAndRatchetsComeBackAndAreWrittenOnlyWhereUsed)
{
    PatternBank bank;
    auto& pattern = bank.drumPatterns[4];
    // Rows 5 and 10 are set to play their other voice; row 4 has no other voice, so nothing of it
    // reaches the document.
    pattern.setPlaysOtherVoice (5, true);
    pattern.setPlaysOtherVoice (10, true);
    pattern.setPlaysOtherVoice (4, true); // the clap has no other voice: nothing to keep
    for (int s = 0; s < 3; ++s)
    {
        pattern.steps[0][(size_t) s].active = true;
        // Row 0's first three steps get ratchets 2, 3 and 4; every other step stays at the default
        // 1.
        pattern.steps[0][(size_t) s].ratchet = 2 + s;
    }

    const auto tree = patternsToTree (bank);
    // Synth pattern 4 has no gates and is not written, so the first child with index 4 is the Drum
    // node.
    const auto drum = tree.getChildWithProperty ("index", 4);
    ASSERT_TRUE (drum.isValid());
    // A ratchets list is written only for a row that uses ratchets, and it is written in full with
    // 1 for the other steps.
    EXPECT_EQ (drum.getChild (0).getProperty ("ratchets").toString(), "2 3 4 1 1 1 1 1 1 1 1 1 1 1 1 1");
    // Voice is written only for rows that play another voice: 11 for row 5 and 14 for row 10.
    EXPECT_EQ (drum.getChild (5).getProperty ("voice").toString(), "11");
    EXPECT_EQ (drum.getChild (10).getProperty ("voice").toString(), "14");
    for (int row = 1; row < DrumPattern::numRows; ++row)
        EXPECT_FALSE (drum.getChild (row).hasProperty ("ratchets")) << row;
    for (int row : { 0, 4, 6, 9 })
        EXPECT_FALSE (drum.getChild (row).hasProperty ("voice")) << row;

    PatternBank loaded;
    patternsFromTree (tree, loaded);
    // Clears row 4's setting on the source before comparing, since the document holds no voice for
    // row 4.
    pattern.setPlaysOtherVoice (4, false);
    EXPECT_TRUE (banksMatch (bank, loaded));
}

TEST (StateDocument, RowVoicesAndRatchetsAreReadOnlyWithinWhatTheyCanBe)
{
    // A row takes only its own other voice; ratchets are clamped to 1..4.
    struct Case { int row; const char* voice; bool other; };
    // Each row accepts only its own other voice number. A different number, an unreadable one, or
    // a row without another voice leaves the row on its usual voice.
    const Case cases[] = {
        { 5, "11", true }, { 6, "12", true }, { 7, "13", true }, { 9, "15", true }, { 10, "14", true },
        { 5, "12", false }, { 5, "5", false }, { 9, "x", false }, { 4, "4", false }, { 0, "11", false },
        { 10, "99", false },
    };
    for (const auto& c : cases)
    {
        const auto bank = bankFromPatternsXml (juce::String (R"(<Patterns><Drum index="2"><Track index=")") + juce::String (c.row)
                                               + R"(" active="1" voice=")" + c.voice + R"("/></Drum></Patterns>)");
        EXPECT_EQ (bank->drumPatterns[2].playsOtherVoice (c.row), c.other) << "row " << c.row << " voice " << c.voice;
        // otherVoiceRows is a bit mask with bit row set for an accepted voice; for row 5 that is 1
        // << 5, which is 32.
        EXPECT_EQ ((int) bank->drumPatterns[2].otherVoiceRows, c.other ? 1 << c.row : 0);
    }

    const auto bank = bankFromPatternsXml (R"(<Patterns><Drum index="2"><Track index="3" ratchets="0 5 3 -2 x 2"/></Drum></Patterns>)");
    // "0 5 3 -2 x 2" reads as 1, 4, 3, 1, 1, 2; step 6 is past the list and keeps 1.
    const int expected[] = { 1, 4, 3, 1, 1, 2, 1 };
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ ((int) bank->drumPatterns[2].steps[3][(size_t) s].ratchet, expected[s]) << "step " << s;
}

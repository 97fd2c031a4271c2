/*
 * Tests how SongModel edits a PatternBank and its song through a SongPlayer, and how PatternNames
 * cleans and labels names. Each test builds a Model fixture with a fresh bank, a player and a
 * model that both use that bank. Tests drive the model's editing calls and check the bank or song
 * afterwards. Playback is simulated by asking the player for a bar's first step, which makes the
 * model see the player as running. Pending switches, following and clipboard state all depend on
 * that order of calls.
 */
#include "sequencer/SongModel.h"
#include "support/PatternBankComparison.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// Members must stay in this order: player and model are built from *bank, so bank has to exist
// first. The constructor gives the bank a one-entry chain of pattern 0 before any test runs.
struct Model
{
    Model() { bank->setChain ({ 0 }); }

    // A synth pattern with one gated note and a drum pattern with one hit, both told apart by `seed`.
    void fill (int number, int seed)
    {
        // Worked example, seed 5: synth step 5 is gated with note 45 and synth length 6. Drum row
        // 5, step 5 is set and drum length is 11. Seed 9 gives step 9, note 49, length 10 and drum
        // row 9 with length 7.
        auto& synth = bank->synthPatterns[(size_t) number];
        synth.steps[(size_t) (seed % 16)].gate = true;
        synth.steps[(size_t) (seed % 16)].note = 40 + seed;
        synth.length = 1 + seed % 16;
        auto& drums = bank->drumPatterns[(size_t) number];
        drums.steps[(size_t) (seed % 11)][(size_t) (seed % 16)].active = true;
        drums.length = 16 - seed % 16;
    }

    // One bar of the given pattern played, as the engine would, so the model sees what plays.
    void playBar (int64_t bar) { player.patternForStep (bar * 16, false); }

    // The bank lives on the heap and is owned here. Player and model only keep references to it,
    // so it must outlive both.
    std::unique_ptr<PatternBank> bank = std::make_unique<PatternBank>();
    SongPlayer player { *bank };
    SongModel model { *bank, player };
};

using V = std::vector<int>;
} // namespace

TEST (SongModel, PatternsAreNamedByBankAndPlace)
{
    // 37 is bank 37 / 8 = 4 (E) and place 37 % 8 + 1 = 6, giving E6. 99 and -1 show that
    // out-of-range numbers are clamped to 63 and 0 before naming.
    const std::pair<int, const char*> names[] { { 0, "A1" }, { 7, "A8" }, { 8, "B1" }, { 37, "E6" }, { 63, "H8" },
                                                { 99, "H8" }, { -1, "A1" } };
    for (const auto& [number, name] : names)
        EXPECT_EQ (SongModel::patternName (number), name) << number;
}

TEST (SongModel, SongEditsInsertDeleteDuplicateAppendAndSetBars)
{
    Model m;
    auto& model = m.model;

    // The song starts as {0}, so append then insert at 1 gives {0, 9, 5}.
    EXPECT_TRUE (model.appendBar (5));
    EXPECT_TRUE (model.insertBar (1, 9));
    EXPECT_EQ (model.getSong(), (V { 0, 9, 5 }));
    EXPECT_TRUE (model.duplicateBar (1));
    EXPECT_EQ (model.getSong(), (V { 0, 9, 9, 5 }));
    // 70 is stored as 63. Deleting bar 0 then leaves {9, 9, 63}.
    EXPECT_TRUE (model.setBar (3, 70));
    EXPECT_TRUE (model.deleteBar (0));
    EXPECT_EQ (model.getSong(), (V { 9, 9, 63 })) << "pattern numbers are clamped";
    EXPECT_TRUE (model.insertBar (3, 1)) << "inserting at the end appends";
    EXPECT_EQ (model.getSongLength(), 4);

    // What cannot be done changes nothing.
    for (auto refused : { model.setBar (4, 1), model.setBar (-1, 1), model.insertBar (5, 1), model.deleteBar (4),
                          model.duplicateBar (-1) })
        EXPECT_FALSE (refused);
    EXPECT_EQ (model.getSong(), (V { 9, 9, 63, 1 }));

    model.setSong ({ 2 });
    EXPECT_FALSE (model.deleteBar (0)) << "a song keeps one bar";

    // 255 bars, so a single duplicate reaches the 256-bar limit and every further growth is
    // refused.
    model.setSong (V (SongModel::maxBars - 1, 3));
    EXPECT_TRUE (model.duplicateBar (0));
    EXPECT_EQ (model.getSongLength(), 256);
    EXPECT_FALSE (model.appendBar (1)) << "256 bars at most";
    EXPECT_FALSE (model.insertBar (0, 1));
    EXPECT_FALSE (model.duplicateBar (0));

    // Eight bars at 120 BPM are 16 seconds.
    EXPECT_DOUBLE_EQ (SongModel::barsToSeconds (8, 120.0), 16.0);
    // 3 bars are 12 beats, and at 90 BPM each beat lasts 60 / 90 s, so 12 * 2 / 3 = 8 s.
    EXPECT_DOUBLE_EQ (SongModel::barsToSeconds (3, 90.0), 8.0);
}

TEST (SongModel, CopyPasteClearAndDuplicateTakeTheChosenParts)
{
    Model m;
    auto& model = m.model;
    auto& bank = *m.bank;
    // Pattern 3 gets seed 5 and pattern 4 gets seed 9, so each half of each pattern is
    // distinguishable by step, note and length.
    m.fill (3, 5);
    m.fill (4, 9);

    // Drums only: pattern 4 keeps its synth half.
    model.setPart (PatternPart::Drums);
    EXPECT_FALSE (model.canPaste());
    model.copyPattern (3);
    // Pasting after switching the part still pastes drums only. The expected drum length 11 is
    // seed 5's.
    model.setPart (PatternPart::Synth); // the clipboard remembers what was copied
    model.pastePattern (4);
    EXPECT_TRUE (bank.drumPatterns[4].steps[5][5].active);
    EXPECT_EQ ((int) bank.drumPatterns[4].length, 11);
    EXPECT_TRUE (bank.synthPatterns[4].steps[9].gate) << "the synth half was not copied";

    // Both halves, lengths and transpose included.
    bank.synthPatterns[3].transpose = -5;
    model.setPart (PatternPart::Both);
    model.copyPattern (3);
    model.pastePattern (10);
    // banksMatch compares whole banks, so this bank starts at defaults and only slots 3, 4 and 10
    // are copied in. Any stray write elsewhere would fail the check.
    auto expected = std::make_unique<PatternBank>();
    expected->synthPatterns[10] = bank.synthPatterns[3];
    expected->drumPatterns[10] = bank.drumPatterns[3];
    expected->synthPatterns[3] = bank.synthPatterns[3];
    expected->drumPatterns[3] = bank.drumPatterns[3];
    expected->synthPatterns[4] = bank.synthPatterns[4];
    expected->drumPatterns[4] = bank.drumPatterns[4];
    EXPECT_TRUE (banksMatch (*expected, bank));

    // Clear puts the chosen half back to the empty default.
    model.setPart (PatternPart::Synth);
    model.clearPattern (10);
    EXPECT_FALSE (model.hasSynthContent (10));
    EXPECT_EQ ((int) bank.synthPatterns[10].transpose, 0);
    EXPECT_TRUE (model.hasDrumContent (10));
    EXPECT_TRUE (model.isEmpty (10, PatternPart::Synth));
    EXPECT_FALSE (model.isEmpty (10, PatternPart::Both));

    // Duplicate finds the next slot empty in the chosen part, wrapping round: after 3 comes 5 (4 has drums).
    model.setPart (PatternPart::Drums);
    // In drums mode, slot 4 counts as occupied because of its drum hit, so the search skips to 5.
    EXPECT_EQ (model.duplicatePattern (3), 5);
    EXPECT_TRUE (bank.drumPatterns[5].steps[5][5].active);
    EXPECT_FALSE (model.hasSynthContent (5));
    m.fill (63, 1);
    // Slot 0 was never filled, so searching on from 63 wraps to it.
    EXPECT_EQ (model.duplicatePattern (63), 0) << "wraps round to the first slot";

    // Setting one drum hit in every slot leaves no empty drum slot, so duplicatePattern reports
    // -1.
    for (int n = 0; n < PatternBank::numPatterns; ++n)
        bank.drumPatterns[(size_t) n].steps[0][0].active = true;
    EXPECT_EQ (model.duplicatePattern (3), -1) << "no empty slot left";
}

TEST (SongModel, LengthAndTransposeAreClampedPerPattern)
{
    Model m;
    // Limits shown here: synth length 1..16 and transpose -24..24. Drum length is also capped at
    // 16.
    m.model.setSynthLength (2, 0);
    m.model.setTranspose (2, 30);
    m.model.setDrumLength (2, 17);
    m.model.setSynthLength (3, 7);
    m.model.setTranspose (3, -25);
    EXPECT_EQ ((int) m.bank->synthPatterns[2].length, 1);
    EXPECT_EQ ((int) m.bank->synthPatterns[2].transpose, 24);
    EXPECT_EQ ((int) m.bank->drumPatterns[2].length, 16);
    EXPECT_EQ ((int) m.bank->synthPatterns[3].length, 7);
    EXPECT_EQ ((int) m.bank->synthPatterns[3].transpose, -24);
    EXPECT_EQ ((int) m.bank->drumPatterns[3].length, 16) << "the drum length is its own";
}

TEST (SongModel, AChoiceWhilePlayingIsPendingUntilTheBarLine)
{
    Model m;
    auto& model = m.model;
    // With the player never asked for a step, a selection takes effect at once.
    model.selectPattern (2);
    EXPECT_FALSE (model.isSwitchPending()) << "stopped: nothing waits";

    // Asking the player for bar 0's first step counts as playing, so the next selection waits. Bar
    // 1 then consumes it.
    m.playBar (0);
    model.selectPattern (6);
    EXPECT_TRUE (model.isSwitchPending());
    m.playBar (1);
    EXPECT_FALSE (model.isSwitchPending());

    model.setMode (PlayMode::Song);
    EXPECT_TRUE (model.isSwitchPending()) << "the mode waits for the bar line too";
    m.playBar (2);
    model.selectPattern (9);
    EXPECT_FALSE (model.isSwitchPending()) << "in song mode a selection only chooses what to edit";
}

TEST (SongModel, FollowingSelectsEachSongBarsPatternAsItBegins)
{
    Model m;
    auto& model = m.model;
    model.setSong ({ 4, 4, 7 });
    model.setMode (PlayMode::Song);

    m.playBar (0);
    // followPlayback returns true only when it applied the current bar's pattern. After a manual
    // pick it returns false until a new bar has begun.
    EXPECT_TRUE (model.followPlayback());
    EXPECT_EQ (model.getSelectedPattern(), 4);

    // A pattern picked by hand stays until the next bar begins.
    model.selectPattern (20);
    EXPECT_FALSE (model.followPlayback());
    EXPECT_EQ (model.getSelectedPattern(), 20);
    m.playBar (1);
    EXPECT_TRUE (model.followPlayback());
    EXPECT_EQ (model.getSelectedPattern(), 4);
    m.playBar (2);
    model.followPlayback();
    EXPECT_EQ (model.getSelectedPattern(), 7);

    // Not following, or in pattern mode, the selection is the user's.
    model.setFollowing (false);
    m.playBar (3);
    EXPECT_FALSE (model.followPlayback());
    EXPECT_EQ (model.getSelectedPattern(), 7);
}

TEST (SongModel, SeveralBarsAreSetDeletedDuplicatedMovedAndPastedWithinTheSongsLimits)
{
    struct Case
    {
        const char* what;
        std::function<bool (SongModel&)> edit;
        // An empty list means the edit must return false and leave the song as it was.
        V after; // empty: refused, the song unchanged
    };
    // moveBars returns the new start index, clamped to 0..size - count. So 9 becomes 3 for two
    // bars of five. Moving bars 3..4 to 1 clamps back to 3 and counts as no move.
    const Case cases[] {
        { "set three", [] (SongModel& m) { return m.setBars (1, 3, 9); }, V { 0, 9, 9, 9, 4 } },
        { "delete two", [] (SongModel& m) { return m.deleteBars (3, 2); }, V { 0, 1, 2 } },
        { "duplicate two", [] (SongModel& m) { return m.duplicateBars (0, 2); }, V { 0, 1, 0, 1, 2, 3, 4 } },
        { "move two later", [] (SongModel& m) { return m.moveBars (0, 2, 2) == 2; }, V { 2, 3, 0, 1, 4 } },
        { "move two earlier, held at the start", [] (SongModel& m) { return m.moveBars (2, 2, -5) == 0; }, V { 2, 3, 0, 1, 4 } },
        { "move to the end, held there", [] (SongModel& m) { return m.moveBars (1, 2, 9) == 3; }, V { 0, 3, 4, 1, 2 } },
        { "copy and paste before bar 2", [] (SongModel& m) { m.copyBars (3, 2); return m.pasteBars (1); }, V { 0, 3, 4, 1, 2, 3, 4 } },
        { "paste at the end appends", [] (SongModel& m) { m.copyBars (0, 1); return m.pasteBars (5); }, V { 0, 1, 2, 3, 4, 0 } },
        { "delete every bar", [] (SongModel& m) { return m.deleteBars (0, 5); }, {} },
        { "bars past the end", [] (SongModel& m) { return m.setBars (4, 2, 1); }, {} },
        { "no bars", [] (SongModel& m) { return m.duplicateBars (1, 0); }, {} },
        { "a move that goes nowhere", [] (SongModel& m) { return m.moveBars (3, 2, 1) >= 0; }, {} },
        { "paste with nothing copied", [] (SongModel& m) { return m.pasteBars (0); }, {} },
        { "copy of bars that do not exist", [] (SongModel& m) { m.copyBars (4, 3); return m.canPasteBars(); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Model m;
        m.model.setSong ({ 0, 1, 2, 3, 4 });
        EXPECT_EQ (c.edit (m.model), ! c.after.empty());
        EXPECT_EQ (m.model.getSong(), c.after.empty() ? (V { 0, 1, 2, 3, 4 }) : c.after);
    }

    // A song of 256 bars at most.
    Model m;
    // 254 bars: adding 3 would make 257 and is refused, while adding 2 reaches 256 exactly.
    m.model.setSong (V (SongModel::maxBars - 2, 1));
    EXPECT_FALSE (m.model.duplicateBars (0, 3));
    m.model.copyBars (0, 3);
    EXPECT_FALSE (m.model.pasteBars (0));
    EXPECT_TRUE (m.model.duplicateBars (0, 2));
    EXPECT_EQ (m.model.getSongLength(), SongModel::maxBars);
}

TEST (PatternNames, NamesAreTidiedAndLabelledWithTheirNumber)
{
    // Expected results show leading and trailing whitespace trimmed and control bytes such as tab,
    // newline and escape removed. Names are cut to 24 characters, with multi-byte characters
    // counted once.
    const std::pair<std::string, std::string> cases[] {
        { "Verse", "Verse" },
        { "  Chorus  ", "Chorus" },
        { "Break\tdown\n", "Breakdown" },
        { "\x1b[31mred", "[31mred" },
        { "   ", "" },
        { "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx" },
        { "\xc3\xbc\xc3\xbc\xc3\xbc", "\xc3\xbc\xc3\xbc\xc3\xbc" }, // three characters, six bytes
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (PatternNames::tidy (in), out) << in;

    // Setting slot 64 is ignored. A label is the pattern's bank name, followed by the name if one
    // is set. Setting an empty name clears it, which leaves the set empty.
    PatternNames names;
    names.set (9, "Drop");
    names.set (64, "nowhere");
    EXPECT_EQ (names.label (9), "B2 Drop");
    EXPECT_EQ (names.label (10), "B3");
    EXPECT_EQ (names.get (64), "");
    EXPECT_FALSE (names.isEmpty());
    names.set (9, "");
    EXPECT_TRUE (names.isEmpty());
}

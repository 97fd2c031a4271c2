#include "engine/SessionAutosave.h"
#include "support/JuceStringPrinting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace
{
juce::MemoryBlock stateSaying (const char* text) { return { text, std::strlen (text) }; }

struct SessionAutosaveTest : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    SessionAutosaveTest() { folder.createDirectory(); }
    ~SessionAutosaveTest() override { folder.deleteRecursively(); }

    juce::String filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names.joinIntoString (" ");
    }

    juce::String keptState (const SessionAutosave& autosave) const
    {
        const auto copy = SessionAutosave::read (autosave.getFile());
        return copy.has_value() ? copy->state.toString() : juce::String ("(nothing kept)");
    }
};
} // namespace

// A run of once-a-second checks: (time, state) -> written? The start state is kept elsewhere already; a change is
// written once it rests for two seconds, changes that never rest are written after ten, and a change undone before
// it was written leaves nothing to write.
TEST_F (SessionAutosaveTest, WritesAFewSecondsAfterTheLastChange)
{
    struct Check
    {
        double time;
        const char* state;
        bool writes;
    };
    const std::vector<std::vector<Check>> runs {
        { { 0, "start", false }, { 1, "start", false }, { 2, "tempo 128", false }, { 3, "tempo 128", false },
          { 4, "tempo 128", true }, { 5, "tempo 128", false }, { 9, "tempo 128", false } },
        // a knob turned for twelve seconds without a pause
        { { 0, "start", false }, { 1, "a", false }, { 2, "b", false }, { 3, "c", false }, { 4, "d", false },
          { 5, "e", false }, { 6, "f", false }, { 7, "g", false }, { 8, "h", false }, { 9, "i", false },
          { 10, "j", false }, { 11, "k", true }, { 12, "l", false }, { 14, "l", true } },
        { { 0, "start", false }, { 1, "muted", false }, { 2, "start", false }, { 5, "start", false } },
    };

    for (size_t r = 0; r < runs.size(); ++r)
    {
        SessionAutosave autosave { folder, 4242 };
        autosave.remove();
        juce::String lastWritten = "(nothing kept)";
        for (const auto& check : runs[r])
        {
            EXPECT_EQ (check.writes, autosave.update (stateSaying (check.state), check.time))
                << "run " << r << " at " << check.time << " s";
            if (check.writes)
                lastWritten = check.state;
            EXPECT_EQ (lastWritten, keptState (autosave)) << "run " << r << " at " << check.time << " s";
        }
    }
}

// Each write replaces the whole file through a temporary file and a rename: no second file is left, and what is read
// is always one whole copy. A clean quit removes it.
TEST_F (SessionAutosaveTest, EachWriteReplacesTheWholeCopyAndACleanQuitRemovesIt)
{
    SessionAutosave autosave { folder, 4242 };
    const auto big = juce::String::repeatedString ("pattern ", 20000);
    ASSERT_TRUE (autosave.saveNow (stateSaying (big.toRawUTF8())));
    ASSERT_TRUE (autosave.saveNow (stateSaying ("small")));

    EXPECT_EQ (juce::String ("4242.settings"), filesInFolder());
    EXPECT_EQ (juce::String ("small"), keptState (autosave));
    const auto copy = SessionAutosave::read (autosave.getFile());
    ASSERT_TRUE (copy.has_value());
    EXPECT_LT (std::abs ((copy->savedAt - juce::Time::getCurrentTime()).inSeconds()), 60.0);

    autosave.remove();
    EXPECT_EQ (juce::String(), filesInFolder());
}

// A copy that cannot be written (here the folder cannot be made, as a file is in its way) is tried again at each
// check until it can, and then holds the newest state.
TEST_F (SessionAutosaveTest, AFailedWriteIsTriedAgainAtTheNextCheck)
{
    const auto blocked = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("in the way"));
    SessionAutosave autosave { blocked, 4242 };

    EXPECT_FALSE (autosave.update (stateSaying ("start"), 0));
    EXPECT_FALSE (autosave.update (stateSaying ("edited"), 1));
    EXPECT_FALSE (autosave.update (stateSaying ("edited"), 3)) << "the write failed";
    EXPECT_FALSE (autosave.update (stateSaying ("edited again"), 4)) << "it still fails";

    ASSERT_TRUE (blocked.deleteFile());
    EXPECT_TRUE (autosave.update (stateSaying ("edited again"), 5)) << "written at the first check it can be";
    EXPECT_EQ (juce::String ("edited again"), keptState (autosave));
    EXPECT_FALSE (autosave.update (stateSaying ("edited again"), 6));
}

// Only copies whose process is gone are offered, newest first; another running instance's copy, a temporary file a
// kill cut short and files that are no copy at all are left alone.
TEST_F (SessionAutosaveTest, OffersOnlyCopiesOfProcessesThatAreGone)
{
    const auto write = [this] (int processId, const char* state)
    {
        SessionAutosave autosave { folder, processId };
        ASSERT_TRUE (autosave.saveNow (stateSaying (state)));
        juce::Thread::sleep (5); // the copies' times order them
    };
    write (102, "older work");
    write (101, "newer work");
    write (200, "a running instance's work");
    folder.getChildFile ("103_temp4f2a.settings").replaceWithText ("<PROPERTIES><VALUE name=\"filterState\"");
    folder.getChildFile ("104.settings").replaceWithText ("not a copy");
    folder.getChildFile ("notes.settings").replaceWithText ("<PROPERTIES/>");

    const auto orphans = SessionAutosave::findOrphans (folder, [] (int processId) { return processId == 200; });
    ASSERT_EQ (2u, orphans.size());
    EXPECT_EQ (juce::String ("newer work"), orphans[0].state.toString());
    EXPECT_EQ (juce::String ("older work"), orphans[1].state.toString());
    EXPECT_EQ (juce::String ("101.settings"), orphans[0].file.getFileName());
    EXPECT_EQ (juce::String ("101.settings 102.settings 103_temp4f2a.settings 104.settings 200.settings notes.settings"),
               filesInFolder())
        << "finding them deletes nothing";
}

TEST (SessionAutosaveProcesses, ThisProcessRunsAndAnImpossibleIdDoesNot)
{
    EXPECT_TRUE (SessionAutosave::isProcessRunning ((int) ::getpid()));
    EXPECT_FALSE (SessionAutosave::isProcessRunning ((1 << 22) + 1)); // above the largest id Linux hands out
    EXPECT_FALSE (SessionAutosave::isProcessRunning (0));
}

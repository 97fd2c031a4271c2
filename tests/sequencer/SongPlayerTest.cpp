#include "sequencer/SongPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Player
{
    Player() { bank->setChain ({ 0 }); }

    // The pattern each event of steps [from, to) gets, as the engine asks: a step start and a gate end per step.
    std::vector<int> play (int64_t from, int64_t to, bool hostSynced = false)
    {
        std::vector<int> patterns;
        for (auto step = from; step < to; ++step)
        {
            patterns.push_back (player.patternForStep (step, hostSynced));
            EXPECT_EQ (player.patternForStep (step, hostSynced), patterns.back()) << "the gate end of step " << step;
        }
        return patterns;
    }

    // One pattern number per bar: fails when a bar holds more than one.
    std::vector<int> bars (int64_t fromBar, int64_t toBar, bool hostSynced = false)
    {
        std::vector<int> perBar;
        for (auto bar = fromBar; bar < toBar; ++bar)
        {
            const auto steps = play (bar * 16, bar * 16 + 16, hostSynced);
            for (auto p : steps)
                EXPECT_EQ (p, steps.front()) << "bar " << bar << " is made of two patterns";
            perBar.push_back (steps.front());
        }
        return perBar;
    }

    std::unique_ptr<PatternBank> bank = std::make_unique<PatternBank>();
    SongPlayer player { *bank };
};

using V = std::vector<int>;
} // namespace

TEST (SongPlayer, PatternModeSwitchesAtTheNextBarLineAndAtOnceWhileStopped)
{
    Player p;
    EXPECT_EQ (p.player.getPlayingPattern(), -1) << "nothing plays before the first step";

    p.player.selectPattern (7);
    EXPECT_EQ (p.play (0, 5), V (5, 7)) << "chosen at rest: the first bar plays it";
    EXPECT_EQ (p.player.getPlayingPattern(), 7);

    // Chosen on step 5 of bar 0: steps 5..15 stay on 7, bar 1 plays 12.
    p.player.selectPattern (12);
    EXPECT_EQ (p.player.getSelectedPattern(), 12);
    EXPECT_EQ (p.play (5, 16), V (11, 7));
    EXPECT_EQ (p.player.getPlayingPattern(), 7) << "queued, not yet playing";
    EXPECT_EQ (p.play (16, 20), V (4, 12));

    // Changing one's mind before the bar line: only the last choice counts.
    p.player.selectPattern (3);
    p.player.selectPattern (12);
    EXPECT_EQ (p.bars (2, 3), V { 12 });

    p.player.onTransportStop();
    EXPECT_EQ (p.player.getPlayingPattern(), -1);
    p.player.selectPattern (99);
    EXPECT_EQ (p.player.getSelectedPattern(), 63) << "clamped";
    EXPECT_EQ (p.play (0, 1), V { 63 }) << "a restart takes the choice made at rest";
}

TEST (SongPlayer, AHostLoopingOneBarTakesAChoiceAtTheLoopsStart)
{
    // The host loops bar 4 (steps 64..79); a pattern chosen during a turn plays from the next turn, never mid-turn.
    Player p;
    EXPECT_EQ (p.play (64, 80, true), V (16, 0));
    EXPECT_EQ (p.play (64, 70, true), V (6, 0));
    p.player.selectPattern (9);
    EXPECT_EQ (p.play (70, 80, true), V (10, 0));
    EXPECT_EQ (p.play (64, 80, true), V (16, 9));

    // A jump forward inside the bar keeps the bar's pattern.
    EXPECT_EQ (p.play (64, 66, true), V (2, 9));
    p.player.selectPattern (2);
    EXPECT_EQ (p.play (72, 74, true), V (2, 9)) << "steps 66 to 71 were skipped over";
}

TEST (SongPlayer, TheSongPlaysEveryBarAsTheChainAlwaysDid)
{
    // From the top on its own clock, and from anywhere under a host (negative positions included), the song gives
    // each step the pattern the chain lookup gives it.
    Player p;
    p.bank->setChain ({ 3, 5, 5, 9, 63 });
    p.player.setMode (PlayMode::Song);

    struct Start { int64_t step; bool hostSynced; };
    for (const auto start : { Start { 0, false }, Start { -40, true }, Start { 37, true }, Start { 16 * 1001, true } })
    {
        p.player.onTransportStop();
        for (auto step = start.step; step < start.step + 200; ++step)
            ASSERT_EQ (p.player.patternForStep (step, start.hostSynced), p.bank->patternNumberForStep (step))
                << "step " << step << " after a start at " << start.step;
    }

    EXPECT_EQ (p.player.getPlayingMode(), PlayMode::Song);
    EXPECT_EQ (p.player.getPlayingSongBar(), (int) ((16 * 1001 + 199) / 16 % 5));
}

TEST (SongPlayer, ASongSwitchedOnWhilePlayingStartsFromItsFirstBarUnlessAHostPlaysIt)
{
    Player p;
    p.bank->setChain ({ 10, 11, 12 });
    p.player.selectPattern (1);

    // Its own clock: the switch asked for on step 6 of bar 4 starts the song at bar 5.
    EXPECT_EQ (p.bars (0, 4), V (4, 1));
    EXPECT_EQ (p.play (64, 70), V (6, 1));
    p.player.setMode (PlayMode::Song);
    EXPECT_EQ (p.player.getPlayingMode(), PlayMode::Pattern) << "not before the bar line";
    EXPECT_EQ (p.play (70, 80), V (10, 1));
    EXPECT_EQ (p.bars (5, 9), (V { 10, 11, 12, 10 }));
    EXPECT_EQ (p.player.getPlayingSongBar(), 0);

    // Back to the pattern at the next bar line; the song stays as it was.
    EXPECT_EQ (p.play (144, 150), V (6, 11));
    p.player.setMode (PlayMode::Pattern);
    EXPECT_EQ (p.play (150, 160), V (10, 11));
    EXPECT_EQ (p.bars (10, 11), V { 1 });
    EXPECT_EQ (p.player.getPlayingSongBar(), -1);
    EXPECT_EQ (p.bank->getChainLength(), 3);

    // A host: the song's bar is the host's bar, switched on or not.
    p.player.onTransportStop();
    EXPECT_EQ (p.bars (0, 2, true), (V { 1, 1 }));
    p.player.setMode (PlayMode::Song);
    EXPECT_EQ (p.bars (2, 5, true), (V { 12, 10, 11 }));
}

TEST (SongPlayer, ASongEditedMidBarTakesEffectAtTheNextBarLine)
{
    Player p;
    p.bank->setChain ({ 4, 5 });
    p.player.setMode (PlayMode::Song);

    EXPECT_EQ (p.play (0, 6), V (6, 4));
    p.bank->setChain ({ 20, 21, 22 });
    EXPECT_EQ (p.play (6, 16), V (10, 4)) << "bar 0 finishes as it began";
    EXPECT_EQ (p.bars (1, 4), (V { 21, 22, 20 }));
}

TEST (SongPlayer, NoBarEverMixesTwoSongsWhileTheEditorWritesThem)
{
    // The editor swaps between two songs as fast as it can while the audio thread plays bar after bar. A song is
    // read whole: every bar's pattern is that bar's entry of one song or the other (0, 1, 2 ... of forty bars, or
    // 63, 62 ... of twenty), never an entry of one under the length of the other.
    Player p;
    const std::vector<int> ascending = [] { std::vector<int> s; for (int i = 0; i < 40; ++i) s.push_back (i); return s; }();
    const std::vector<int> descending = [] { std::vector<int> s; for (int i = 0; i < 20; ++i) s.push_back (63 - i); return s; }();
    p.bank->setChain (ascending);
    p.player.setMode (PlayMode::Song);
    // The player has read the first song before the rewriting starts, as it has long before any edit in a session:
    // until its first whole copy it has no song of these two to play.
    ASSERT_EQ (p.player.patternForStep (0, true), 0);

    std::atomic<bool> done { false };
    std::atomic<int> rewrites { 0 };
    std::thread editor ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            p.bank->setChain (i % 2 == 0 ? descending : ascending);
            rewrites.fetch_add (1);
        }
    });

    // Until the editor has rewritten the song many times over, however the two threads are scheduled.
    int mixed = 0;
    for (int64_t bar = 0; bar < 400000 || rewrites.load() < 20000; ++bar)
    {
        const auto pattern = p.player.patternForStep (bar * 16, true);
        if (pattern != ascending[(size_t) (bar % 40)] && pattern != descending[(size_t) (bar % 20)])
            ++mixed;
    }

    done.store (true);
    editor.join();
    EXPECT_EQ (mixed, 0);
}

TEST (SongPlayer, PlayStartsAtTheStartBarAndALoopRangeRepeatsItsBars)
{
    // Bars hold their own index plus 10, so each expectation reads as the song's bars in play order.
    struct Case
    {
        const char* what;
        int start;
        SongPlayer::Loop loop;
        V bars;
    };
    const Case cases[] {
        { "from bar 2, round the song", 1, {}, V { 11, 12, 13, 14, 10, 11 } },
        { "a start past the end plays the last bar", 9, {}, V { 14, 10, 11 } },
        { "from the top into the loop", 0, { 2, 3 }, V { 10, 11, 12, 13, 12, 13, 12 } },
        { "from inside the loop", 3, { 2, 3 }, V { 13, 12, 13, 12 } },
        { "from after the loop: on to the end, round, then the loop", 4, { 1, 2 }, V { 14, 10, 11, 12, 11, 12 } },
        { "a one-bar loop", 0, { 1, 1 }, V { 10, 11, 11, 11 } },
        { "a loop past a shortened song keeps what is left", 3, { 3, 9 }, V { 13, 14, 13, 14 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Player p;
        p.bank->setChain ({ 10, 11, 12, 13, 14 });
        p.player.setMode (PlayMode::Song);
        p.player.setStartBar (c.start);
        if (c.loop.isOn())
            p.player.setLoop (c.loop.first, c.loop.last);
        EXPECT_EQ (p.bars (0, (int64_t) c.bars.size()), c.bars);
    }
}

TEST (SongPlayer, LoopChangesCountFromTheNextBarLineAndAHostIgnoresThem)
{
    Player p;
    p.bank->setChain ({ 10, 11, 12, 13, 14 });
    p.player.setMode (PlayMode::Song);
    p.player.setLoop (0, 1);
    EXPECT_EQ (p.bars (0, 3), (V { 10, 11, 10 }));

    // Changed on step 4 of bar 3: bar 3 is as it began, bar 4 follows the new range.
    EXPECT_EQ (p.play (48, 52), V (4, 11));
    p.player.setLoop (3, 4);
    EXPECT_EQ (p.play (52, 64), V (12, 11));
    EXPECT_EQ (p.bars (4, 8), (V { 12, 13, 14, 13 }));
    p.player.clearLoop();
    EXPECT_EQ (p.bars (8, 11), (V { 14, 10, 11 }));

    // A new song taking over plays from its first bar, whatever the start bar.
    p.player.setStartBar (3);
    p.player.startAfresh();
    EXPECT_EQ (p.bars (11, 13), (V { 10, 11 }));

    // Under a host its bar decides: no start bar, no loop.
    p.player.onTransportStop();
    p.player.setLoop (1, 1);
    EXPECT_EQ (p.bars (2, 6, true), (V { 12, 13, 14, 10 }));

    // Loop bars are clamped to a song's greatest length; a range that ends before it begins is its first bar.
    p.player.setLoop (-5, 999);
    EXPECT_EQ (p.player.getLoop(), (SongPlayer::Loop { 0, PatternBank::maxChainLength - 1 }));
    p.player.setLoop (4, 2);
    EXPECT_EQ (p.player.getLoop(), (SongPlayer::Loop { 4, 4 }));
}

TEST (SongPlayer, APatternStartsItsRunWhereItComesInAndRunsOnWhileItRepeats)
{
    // Each case plays bars 0..3 (or from a host's bar) and lists the global step each bar's run started at.
    struct Case
    {
        const char* what;
        std::vector<int> song; // empty: pattern mode on pattern 0
        std::function<void (Player&, int64_t bar)> beforeBar;
        std::vector<int64_t> runStarts;
    };
    const Case cases[] = {
        { "a looped pattern is one run", {}, {}, { 0, 0, 0, 0 } },
        { "a switch before bar 2 starts there", {}, [] (Player& p, int64_t bar) { if (bar == 2) p.player.selectPattern (3); },
          { 0, 0, 32, 32 } },
        { "choosing the playing pattern again goes on", {},
          [] (Player& p, int64_t bar) { if (bar == 2) p.player.selectPattern (0); }, { 0, 0, 0, 0 } },
        { "song: a new pattern at each change, a repeat runs on", { 0, 2, 2, 5 }, {}, { 0, 16, 16, 48 } },
        { "song: every pass starts afresh", { 4, 4 }, {}, { 0, 0, 32, 32 } },
        { "a song switched on starts there", {}, [] (Player& p, int64_t bar)
          {
              if (bar == 1)
              {
                  p.bank->setChain ({ 0, 0, 0 });
                  p.player.setMode (PlayMode::Song);
              }
          },
          { 0, 16, 16, 16 } },
        { "a state taking over starts afresh", {}, [] (Player& p, int64_t bar) { if (bar == 2) p.player.startAfresh(); },
          { 0, 0, 32, 32 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Player p;
        if (! c.song.empty())
        {
            p.bank->setChain (c.song);
            p.player.setMode (PlayMode::Song);
        }
        std::vector<int64_t> starts;
        for (int64_t bar = 0; bar < 4; ++bar)
        {
            if (c.beforeBar)
                c.beforeBar (p, bar);
            p.bars (bar, bar + 1);
            starts.push_back (p.player.getRunStart());
            EXPECT_EQ (p.player.getPlayingRunStart(), starts.back()) << "the window sees the same run";
        }
        EXPECT_EQ (starts, c.runStarts);
    }

    {
        // A host jumping back, or forth beyond the next bar, starts a run at the bar it lands in; a host going on
        // step by step, or skipping inside a bar, does not.
        Player p;
        p.play (0, 40);
        EXPECT_EQ (p.player.getRunStart(), 0);
        p.play (44, 50);
        EXPECT_EQ (p.player.getRunStart(), 0);
        p.play (100, 101);
        EXPECT_EQ (p.player.getRunStart(), 96) << "forward, mid-bar: from that bar's line";
        p.play (16, 17);
        EXPECT_EQ (p.player.getRunStart(), 16) << "back";
        p.play (17, 40);
        EXPECT_EQ (p.player.getRunStart(), 16);
    }
    {
        // The playhead of a 12-step pattern counted from its run: bar 1 of a run begins on its step 4.
        Player p;
        p.player.selectPattern (2);
        p.play (0, 17);
        EXPECT_EQ (p.player.playingStepInPattern (16, 12, 16), 4);
        p.player.onTransportStop();
        p.play (48, 49);
        EXPECT_EQ (p.player.playingStepInPattern (48, 12, 16), 0) << "started afresh at bar 3";
    }
}

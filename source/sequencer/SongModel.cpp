/*
 * Edits the pattern bank and steers the song player on behalf of the editor. Each pattern edit
 * first clamps the pattern number into the bank, so out-of-range numbers land on the first or last
 * pattern rather than failing. Each song edit reads the chain into a vector with getSong, changes
 * that copy and writes it back whole through setSong. Pattern copy and paste use a clipboard that
 * is created on first copy; bar copy and paste use a separate vector. followPlayback reads what
 * the player last published and moves the selection at most once per song bar.
 */
#include "sequencer/SongModel.h"

#include <algorithm>

// Both halves are always stored; part records what was chosen at copy time and alone decides what
// paste writes back.
struct SongModel::Clipboard
{
    SynthPattern synth;
    DrumPattern drums;
    PatternPart part = PatternPart::Both;
};

namespace
{
bool includesSynth (PatternPart part) noexcept { return part != PatternPart::Drums; }
bool includesDrums (PatternPart part) noexcept { return part != PatternPart::Synth; }
// For example, -3 becomes 0, and any number past the end becomes numPatterns - 1.
int clampNumber (int number) noexcept { return std::clamp (number, 0, PatternBank::numPatterns - 1); }
} // namespace

SongModel::SongModel (PatternBank& bankToEdit, SongPlayer& playerToSteer) noexcept
    : bank (bankToEdit), player (playerToSteer)
{
}

SongModel::~SongModel() = default;

std::string SongModel::patternName (int number)
{
    number = clampNumber (number);
    // Number 13 gives 'A' + 1 = 'B' and 13 % 8 + 1 = 6, so "B6".
    return std::string (1, (char) ('A' + number / 8)) + std::to_string (number % 8 + 1);
}

void SongModel::setFollowing (bool shouldFollow) noexcept
{
    following = shouldFollow;
    // Forgetting the last bar lets the next followPlayback act on the bar now playing, without
    // waiting for the next one.
    lastFollowedBar = -1;
}

bool SongModel::followPlayback() noexcept
{
    const auto bar = player.getPlayingSongBar();
    const auto playing = player.getPlayingPattern();

    // Any gap in song playback resets lastFollowedBar, so the first bar after it is followed.
    if (! following || bar < 0 || playing < 0 || player.getPlayingMode() != PlayMode::Song)
    {
        lastFollowedBar = -1;
        return false;
    }

    // Acting once per bar leaves a selection the user makes mid-bar in place until the next bar
    // begins.
    if (bar == lastFollowedBar)
        return false;

    lastFollowedBar = bar;
    // The bar is still marked as followed, so a later reselection within it is not undone.
    if (playing == getSelectedPattern())
        return false;

    selectPattern (playing);
    return true;
}

bool SongModel::isSwitchPending() const noexcept
{
    const auto playing = player.getPlayingPattern();
    if (playing < 0)
        return false;

    // A mode chosen but not yet taken up by the audio thread counts as pending.
    if (player.getMode() != player.getPlayingMode())
        return true;

    return player.getMode() == PlayMode::Pattern && playing != getSelectedPattern();
}

bool SongModel::hasSynthContent (int number) const noexcept
{
    const auto& steps = bank.synthPatterns[(size_t) clampNumber (number)].steps;
    // Only gates count; a step with a changed note but no gate leaves the pattern empty.
    return std::any_of (steps.begin(), steps.end(), [] (const SynthStep& s) { return s.gate.load(); });
}

bool SongModel::hasDrumContent (int number) const noexcept
{
    for (const auto& row : bank.drumPatterns[(size_t) clampNumber (number)].steps)
        for (const auto& step : row)
            if (step.active)
                return true;
    return false;
}

bool SongModel::isEmpty (int number, PatternPart what) const noexcept
{
    // True when no chosen part has content; with Synth chosen, a pattern holding only drums is
    // empty.
    return ! (includesSynth (what) && hasSynthContent (number)) && ! (includesDrums (what) && hasDrumContent (number));
}

void SongModel::setSynthLength (int number, int length) noexcept
{
    bank.synthPatterns[(size_t) clampNumber (number)].length = std::clamp (length, 1, SynthPattern::numSteps);
}

void SongModel::setTranspose (int number, int semitones) noexcept
{
    bank.synthPatterns[(size_t) clampNumber (number)].transpose = std::clamp (semitones, -24, 24);
}

void SongModel::setDrumLength (int number, int length) noexcept
{
    bank.drumPatterns[(size_t) clampNumber (number)].length = std::clamp (length, 1, DrumPattern::numSteps);
}

void SongModel::copyPattern (int number)
{
    // canPaste stays false until the first copy allocates this.
    if (clipboard == nullptr)
        clipboard = std::make_unique<Clipboard>();

    number = clampNumber (number);
    clipboard->synth = bank.synthPatterns[(size_t) number];
    clipboard->drums = bank.drumPatterns[(size_t) number];
    clipboard->part = part;
}

void SongModel::pastePattern (int number) noexcept
{
    // Nothing has been copied yet, so paste does nothing.
    if (clipboard == nullptr)
        return;

    number = clampNumber (number);
    if (includesSynth (clipboard->part))
        bank.synthPatterns[(size_t) number] = clipboard->synth;
    if (includesDrums (clipboard->part))
        bank.drumPatterns[(size_t) number] = clipboard->drums;
}

void SongModel::clearPattern (int number) noexcept
{
    number = clampNumber (number);
    // Clear follows the current part, not the clipboard's.
    if (includesSynth (part))
        bank.synthPatterns[(size_t) number] = SynthPattern {};
    if (includesDrums (part))
        bank.drumPatterns[(size_t) number] = DrumPattern {};
}

void SongModel::copyPatternTo (int from, int to, PatternPart what) noexcept
{
    from = clampNumber (from);
    to = clampNumber (to);
    // Copying a slot onto itself would change nothing.
    if (from == to)
        return;

    if (includesSynth (what))
        bank.synthPatterns[(size_t) to] = bank.synthPatterns[(size_t) from];
    if (includesDrums (what))
        bank.drumPatterns[(size_t) to] = bank.drumPatterns[(size_t) from];
}

int SongModel::duplicatePattern (int number) noexcept
{
    number = clampNumber (number);
    // Offsets start at 1, so the source is never its own target; from the last pattern, offset 1
    // wraps to slot 0.
    for (int offset = 1; offset < PatternBank::numPatterns; ++offset)
    {
        const auto slot = (number + offset) % PatternBank::numPatterns;
        // Emptiness is judged in the current part only, so with Synth chosen a slot holding drums
        // can be the target and keeps its drums.
        if (isEmpty (slot, part))
        {
            copyPatternTo (number, slot, part);
            return slot;
        }
    }
    return -1;
}

std::vector<int> SongModel::getSong() const
{
    std::vector<int> bars;
    for (int i = 0; i < bank.getChainLength(); ++i)
        bars.push_back (bank.getChainEntry (i));
    return bars;
}

void SongModel::setSong (const std::vector<int>& bars) { bank.setChain (bars); }

bool SongModel::setBar (int bar, int pattern)
{
    auto song = getSong();
    if (bar < 0 || bar >= (int) song.size())
        return false;

    song[(size_t) bar] = clampNumber (pattern);
    // The song is written back whole, never patched in place.
    setSong (song);
    return true;
}

bool SongModel::insertBar (int bar, int pattern)
{
    auto song = getSong();
    // A bar equal to the length appends; a song already at maxBars refuses.
    if (bar < 0 || bar > (int) song.size() || (int) song.size() >= maxBars)
        return false;

    song.insert (song.begin() + bar, clampNumber (pattern));
    setSong (song);
    return true;
}

bool SongModel::deleteBar (int bar)
{
    auto song = getSong();
    // Refusing when one bar is left keeps the song from ever being empty.
    if (bar < 0 || bar >= (int) song.size() || song.size() <= 1)
        return false;

    song.erase (song.begin() + bar);
    setSong (song);
    return true;
}

bool SongModel::duplicateBar (int bar)
{
    const auto song = getSong();
    // The pattern is read before insertion; a full song fails through insertBar.
    return bar >= 0 && bar < (int) song.size() && insertBar (bar + 1, song[(size_t) bar]);
}

bool SongModel::appendBar (int pattern) { return insertBar (getSongLength(), pattern); }

bool SongModel::isRange (int first, int count) const noexcept
{
    // Requires every bar from first to first + count - 1 to exist.
    return first >= 0 && count > 0 && first + count <= getSongLength();
}

bool SongModel::setBars (int first, int count, int pattern)
{
    if (! isRange (first, count))
        return false;

    auto song = getSong();
    std::fill_n (song.begin() + first, count, clampNumber (pattern));
    setSong (song);
    return true;
}

bool SongModel::deleteBars (int first, int count)
{
    // Deleting every bar would leave the song empty, so that is refused.
    if (! isRange (first, count) || count >= getSongLength())
        return false;

    auto song = getSong();
    song.erase (song.begin() + first, song.begin() + first + count);
    setSong (song);
    return true;
}

bool SongModel::duplicateBars (int first, int count)
{
    if (! isRange (first, count) || getSongLength() + count > maxBars)
        return false;

    auto song = getSong();
    const std::vector<int> copy (song.begin() + first, song.begin() + first + count);
    song.insert (song.begin() + first + count, copy.begin(), copy.end());
    setSong (song);
    return true;
}

int SongModel::moveBars (int first, int count, int by)
{
    if (! isRange (first, count))
        return -1;

    // For a 10-bar song moving bars 2..4 by 8, 2 + 8 = 10 clamps to 7, the last start that keeps
    // all three; by -5 gives 0. A move the clamp cancels returns -1.
    const auto to = std::clamp (first + by, 0, getSongLength() - count);
    if (to == first)
        return -1;

    auto song = getSong();
    const std::vector<int> moved (song.begin() + first, song.begin() + first + count);
    // The bars are erased first, so `to` indexes the shortened song, and the clamp keeps it within
    // that length.
    song.erase (song.begin() + first, song.begin() + first + count);
    song.insert (song.begin() + to, moved.begin(), moved.end());
    setSong (song);
    return to;
}

void SongModel::copyBars (int first, int count)
{
    // An invalid range leaves the previous bar clipboard as it was.
    if (! isRange (first, count))
        return;

    const auto song = getSong();
    barClipboard.assign (song.begin() + first, song.begin() + first + count);
}

bool SongModel::pasteBars (int bar)
{
    auto song = getSong();
    // As with insertBar, the song's length appends; the whole clipboard must fit under maxBars.
    if (barClipboard.empty() || bar < 0 || bar > (int) song.size() || song.size() + barClipboard.size() > (size_t) maxBars)
        return false;

    song.insert (song.begin() + bar, barClipboard.begin(), barClipboard.end());
    setSong (song);
    return true;
}

std::string SongModel::getPatternName (int number) const
{
    // Without attached names every name is empty and setPatternName does nothing.
    return names != nullptr ? names->get (number) : std::string();
}

void SongModel::setPatternName (int number, const std::string& name)
{
    if (names != nullptr)
        names->set (number, name);
}

std::string SongModel::patternLabel (int number) const
{
    // Both branches see a clamped number; patternName clamps on its own.
    return names != nullptr ? names->label (clampNumber (number)) : patternName (number);
}

double SongModel::barsToSeconds (int bars, double bpm) noexcept
{
    // A tempo under 1 counts as 1; 8 bars at 120 bpm give 8 * 4 * 60 / 120 = 16 seconds.
    return bars * 4.0 * 60.0 / std::max (bpm, 1.0);
}

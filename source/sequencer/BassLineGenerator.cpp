#include "sequencer/BassLineGenerator.h"

#include "sequencer/PatternRandom.h"

#include <algorithm>
#include <cstdlib>

namespace
{
using Settings = BassLineGenerator::Settings;
constexpr int numSteps = SynthPattern::numSteps;

Settings clamped (Settings s) noexcept
{
    s.root = std::clamp (s.root, 0, 11);
    s.octave = std::clamp (s.octave, 1, 4);
    s.octaves = std::clamp (s.octaves, 1, 3);
    s.density = std::clamp (s.density, 0, 100);
    s.accents = std::clamp (s.accents, 0, 100);
    s.slides = std::clamp (s.slides, 0, 100);
    return s;
}

int lowestRoot (const Settings& s) noexcept { return 12 * (s.octave + 1) + s.root; }
int percentOf (int percent, int count) noexcept { return (percent * count + 50) / 100; }

bool isBeat (int step) noexcept { return step % 4 == 0; }
bool isEighth (int step) noexcept { return step % 2 == 0; }

// The `count` steps with the highest scores, low steps first among equals; a score below 0 is never picked.
std::array<bool, numSteps> pickTop (const std::array<int, numSteps>& scores, int count)
{
    std::array<int, numSteps> order {};
    for (int i = 0; i < numSteps; ++i)
        order[(size_t) i] = i;
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return scores[(size_t) a] > scores[(size_t) b]; });

    std::array<bool, numSteps> picked {};
    for (int i = 0; i < std::min (count, numSteps); ++i)
        if (scores[(size_t) order[(size_t) i]] >= 0)
            picked[(size_t) order[(size_t) i]] = true;
    return picked;
}

// The notes of a line in terms of the allowed notes, so moves by scale degree stay inside scale and range.
class Notes
{
public:
    explicit Notes (const Settings& settings) : allowed (BassLineGenerator::allowedNotes (settings)), root (settings.root) {}

    int lowest() const noexcept { return allowed.front(); }

    // The allowed note nearest to any note (the lower one of two as near).
    int indexOf (int note) const noexcept
    {
        int best = 0;
        for (int i = 1; i < (int) allowed.size(); ++i)
            if (std::abs (allowed[(size_t) i] - note) < std::abs (allowed[(size_t) best] - note))
                best = i;
        return best;
    }

    int at (int index) const noexcept { return allowed[(size_t) std::clamp (index, 0, (int) allowed.size() - 1)]; }

    // The key note, the octave above when there is room, or the fifth.
    int rootOrFifth (PatternRandom& random) const
    {
        const auto roll = random.below (100);
        if (roll < 55)
            return lowest();
        if (roll < 80)
            return nthWithPitchClass ((root + 7) % 12, 0);
        return nthWithPitchClass (root, 1);
    }

    // One scale degree up or down from a note, whichever exists (a coin decides when both do).
    int neighbourOf (int note, PatternRandom& random) const
    {
        const auto i = indexOf (note);
        const bool canGoUp = i + 1 < (int) allowed.size();
        const bool canGoDown = i > 0;
        if (canGoUp && (! canGoDown || random.below (2) == 0))
            return at (i + 1);
        return canGoDown ? at (i - 1) : at (i);
    }

    // A walk from the last note: mostly a degree or two, sometimes the same note, sometimes an octave leap.
    int walkFrom (int note, PatternRandom& random) const
    {
        const auto roll = random.below (100);
        if (roll < 15)
            return at (indexOf (note));
        if (roll < 35)
        {
            const auto up = note + 12, down = note - 12;
            if (up <= allowed.back() && (down < lowest() || random.below (2) == 0))
                return up;
            if (down >= lowest())
                return down;
        }
        const int moves[] = { -2, -1, 1, 2 };
        return at (indexOf (note) + moves[random.below (4)]);
    }

    bool areNeighbours (int a, int b) const noexcept
    {
        const auto ia = std::find (allowed.begin(), allowed.end(), a);
        const auto ib = std::find (allowed.begin(), allowed.end(), b);
        return ia != allowed.end() && ib != allowed.end() && std::abs (ia - ib) == 1;
    }

private:
    // The nth note (from the bottom) of a pitch class; the lowest root when there is none that high.
    int nthWithPitchClass (int pitchClass, int n) const noexcept
    {
        for (const auto note : allowed)
            if (note % 12 == pitchClass && n-- == 0)
                return note;
        return lowest();
    }

    std::vector<int> allowed;
    int root;
};
} // namespace

const char* BassLineGenerator::scaleName (Scale scale) noexcept
{
    switch (scale)
    {
        case Scale::minor: return "MINOR";
        case Scale::phrygian: return "PHRYGIAN";
        case Scale::dorian: return "DORIAN";
        case Scale::minorPentatonic: return "MINOR PENTATONIC";
        case Scale::chromatic: return "CHROMATIC";
    }
    return "";
}

const char* BassLineGenerator::rootName (int pitchClass) noexcept
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[std::clamp (pitchClass, 0, 11)];
}

std::vector<int> BassLineGenerator::intervals (Scale scale)
{
    switch (scale)
    {
        case Scale::minor: return { 0, 2, 3, 5, 7, 8, 10 };
        case Scale::phrygian: return { 0, 1, 3, 5, 7, 8, 10 };
        case Scale::dorian: return { 0, 2, 3, 5, 7, 9, 10 };
        case Scale::minorPentatonic: return { 0, 3, 5, 7, 10 };
        case Scale::chromatic: return { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    }
    return { 0 };
}

std::vector<int> BassLineGenerator::allowedNotes (const Settings& settings)
{
    const auto s = clamped (settings);
    const auto low = lowestRoot (s);
    const auto steps = intervals (s.scale);

    std::vector<int> notes;
    for (int octave = 0; octave < s.octaves; ++octave)
        for (const auto interval : steps)
            notes.push_back (low + 12 * octave + interval);
    notes.push_back (low + 12 * s.octaves);
    return notes;
}

int BassLineGenerator::notesFor (const Settings& settings) noexcept
{
    return std::max (1, percentOf (clamped (settings).density, numSteps));
}

void BassLineGenerator::generate (SynthPattern& pattern, const Settings& settings, uint32_t seed)
{
    const auto s = clamped (settings);
    const Notes notes (s);
    PatternRandom random (seed);

    // Which steps play: the first always, then the off-beats, then the sixteenths between; the kick's beats are the
    // likeliest rests. The dice only reorder steps of nearby weight.
    std::array<int, numSteps> scores {};
    for (int i = 0; i < numSteps; ++i)
        scores[(size_t) i] = (i == 0 ? 1000 : isBeat (i) ? 25 : isEighth (i) ? 60 : 45) + random.below (50);
    const auto gates = pickTop (scores, notesFor (s));

    std::array<int, numSteps> line {};
    int last = notes.lowest();
    for (int i = 0; i < numSteps; ++i)
    {
        if (! gates[(size_t) i])
        {
            line[(size_t) i] = notes.lowest();
            continue;
        }

        if (i == 0)
            last = notes.lowest();
        else if (isBeat (i) || (isEighth (i) && random.below (2) == 0))
            last = notes.rootOrFifth (random);
        else
            last = notes.walkFrom (last, random);
        line[(size_t) i] = last;
    }

    const auto count = notesFor (s);

    // Accents fall mostly on the beats, then the off-beats.
    for (int i = 0; i < numSteps; ++i)
        scores[(size_t) i] = gates[(size_t) i] ? (isBeat (i) ? 40 : isEighth (i) ? 25 : 15) + random.below (40) : -1;
    const auto accents = pickTop (scores, percentOf (s.accents, count));

    // Slides join a note to the next one, which then becomes a neighbour in the scale.
    for (int i = 0; i < numSteps; ++i)
        scores[(size_t) i] = i + 1 < numSteps && gates[(size_t) i] && gates[(size_t) i + 1] ? random.below (1000) : -1;
    const auto slides = pickTop (scores, percentOf (s.slides, count));
    for (int i = 0; i + 1 < numSteps; ++i)
        if (slides[(size_t) i])
            line[(size_t) i + 1] = notes.neighbourOf (line[(size_t) i], random);

    for (int i = 0; i < numSteps; ++i)
    {
        auto& step = pattern.steps[(size_t) i];
        step.note = line[(size_t) i];
        step.gate = gates[(size_t) i];
        step.accent = accents[(size_t) i];
        step.slide = slides[(size_t) i];
    }
}

int BassLineGenerator::mutate (SynthPattern& pattern, const Settings& settings, uint32_t seed, int changes)
{
    const auto s = clamped (settings);
    const Notes notes (s);
    PatternRandom random (seed);
    const auto length = std::clamp ((int) pattern.length, 1, numSteps);
    auto& steps = pattern.steps;

    const auto before = steps;
    const auto gated = [&] (int i) { return i >= 0 && i < length && steps[(size_t) i].gate; };

    // Each step changes once at most, so no change can undo another.
    std::array<bool, numSteps> touched {};

    // A random untouched step of those that pass the test, or -1.
    const auto pick = [&] (auto&& passes)
    {
        std::array<int, numSteps> candidates {};
        int found = 0;
        for (int i = 0; i < length; ++i)
            if (! touched[(size_t) i] && passes (i))
                candidates[(size_t) found++] = i;
        return found > 0 ? candidates[(size_t) random.below (found)] : -1;
    };

    // The note a step may take: a neighbour of the note sliding into it, else of its own.
    const auto newNoteFor = [&] (int i)
    {
        const auto from = i > 0 && gated (i - 1) && steps[(size_t) i - 1].slide ? steps[(size_t) i - 1].note.load()
                                                                             : steps[(size_t) i].note.load();
        return notes.neighbourOf (from, random);
    };

    for (int change = 0, attempts = 0; change < changes && attempts < 8 * changes; ++attempts)
    {
        switch (random.below (4))
        {
            case 0: // a note to a neighbour; the first note stays, it sets the key
            {
                const auto i = pick ([&] (int k) { return k > 0 && gated (k); });
                const auto note = i < 0 ? 0 : newNoteFor (i);
                if (i < 0 || note == steps[(size_t) i].note)
                    continue;
                touched[(size_t) i] = true;
                steps[(size_t) i].note = note;
                // A slide out of it only stays while the next note is still a neighbour.
                if (i + 1 < numSteps && steps[(size_t) i].slide && ! notes.areNeighbours (steps[(size_t) i].note, steps[(size_t) i + 1].note))
                    steps[(size_t) i].slide = false;
                break;
            }
            case 1: // a note moves to the rest beside it, with its accent
            {
                const auto i = pick ([&] (int k) { return k > 0 && gated (k) && (! gated (k - 1) || (k + 1 < length && ! gated (k + 1))); });
                if (i < 0)
                    continue;
                const bool leftFree = ! gated (i - 1) && ! touched[(size_t) i - 1];
                const bool rightFree = i + 1 < length && ! gated (i + 1) && ! touched[(size_t) i + 1];
                if (! leftFree && ! rightFree)
                    continue;
                const auto to = leftFree && (! rightFree || random.below (2) == 0) ? i - 1 : i + 1;
                touched[(size_t) i] = touched[(size_t) to] = true;
                auto& from = steps[(size_t) i];
                auto& target = steps[(size_t) to];
                target.gate = true;
                target.accent = from.accent.load();
                target.note = from.note.load();
                from.gate = false;
                from.accent = false;
                // No slide may lead into a rest or come from one.
                from.slide = false;
                target.slide = false;
                if (i > 0)
                    steps[(size_t) i - 1].slide = false;
                if (to > 0)
                    steps[(size_t) to - 1].slide = false;
                break;
            }
            case 2:
            {
                const auto i = pick (gated);
                if (i < 0)
                    continue;
                touched[(size_t) i] = true;
                steps[(size_t) i].accent = ! steps[(size_t) i].accent;
                break;
            }
            default: // a slide on or off; a new one glides to a neighbour
            {
                const auto i = pick ([&] (int k) { return gated (k) && gated (k + 1) && ! touched[(size_t) k + 1]; });
                if (i < 0)
                    continue;
                touched[(size_t) i] = touched[(size_t) i + 1] = true;
                auto& step = steps[(size_t) i];
                step.slide = ! step.slide;
                if (step.slide && ! notes.areNeighbours (step.note, steps[(size_t) i + 1].note))
                    steps[(size_t) i + 1].note = notes.neighbourOf (step.note, random);
                break;
            }
        }
        ++change;
    }

    int changed = 0;
    for (int i = 0; i < numSteps; ++i)
    {
        const auto& a = before[(size_t) i];
        const auto& b = steps[(size_t) i];
        if (a.note != b.note || a.gate != b.gate || a.accent != b.accent || a.slide != b.slide)
            ++changed;
    }
    return changed;
}

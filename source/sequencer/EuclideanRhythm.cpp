#include "sequencer/EuclideanRhythm.h"

#include <algorithm>

namespace
{
// A run of steps that starts with a hit; the groups are joined until at most one group of leftovers remains.
struct Group
{
    std::array<bool, EuclideanRhythm::maxSteps> cells {};
    int size = 0;

    void append (const Group& other) noexcept
    {
        for (int i = 0; i < other.size; ++i)
            cells[(size_t) (size + i)] = other.cells[(size_t) i];
        size += other.size;
    }
};
} // namespace

std::array<bool, EuclideanRhythm::maxSteps> EuclideanRhythm::make (int hits, int steps, int rotation) noexcept
{
    const auto n = std::clamp (steps, 1, maxSteps);
    const auto k = std::clamp (hits, 0, n);

    std::array<Group, maxSteps> groups {};
    for (int i = 0; i < n; ++i)
    {
        groups[(size_t) i].cells[0] = i < k;
        groups[(size_t) i].size = 1;
    }

    // groups[0 .. front) are the joined ones, groups[front .. count) the remainder waiting to be dealt out.
    // The first round deals out even a single leftover step (3 of 4 is x.xx, not xxx.); later ones stop there.
    int front = k, count = n;
    for (bool first = true; front > 0 && (count - front > 1 || (first && count - front == 1)); first = false)
    {
        const auto dealt = std::min (front, count - front);
        for (int i = 0; i < dealt; ++i)
            groups[(size_t) i].append (groups[(size_t) (front + i)]);

        // What was not dealt becomes the new remainder: the unpaired joined groups, or the leftovers.
        if (front > dealt)
            count = front; // groups[dealt .. front) are left over
        else
        {
            for (int i = 0; i < count - front - dealt; ++i)
                groups[(size_t) (dealt + i)] = groups[(size_t) (front + dealt + i)];
            count = dealt + (count - front - dealt);
        }
        front = dealt;
    }

    std::array<bool, maxSteps> laidOut {};
    int position = 0;
    for (int g = 0; g < count; ++g)
        for (int i = 0; i < groups[(size_t) g].size; ++i)
            laidOut[(size_t) position++] = groups[(size_t) g].cells[(size_t) i];

    const auto shift = ((rotation % n) + n) % n;
    std::array<bool, maxSteps> rhythm {};
    for (int i = 0; i < n; ++i)
        rhythm[(size_t) ((i + shift) % n)] = laidOut[(size_t) i];
    return rhythm;
}

/*
 * Stores the names users give patterns, passing each through tidy before keeping it. get returns a
 * static empty string for numbers outside 0..63. label appends the name to the number text from
 * SongModel::patternName.
 */
#include "sequencer/PatternNames.h"

#include "sequencer/SongModel.h"

#include <algorithm>

std::string PatternNames::tidy (const std::string& name)
{
    std::string kept;
    size_t characters = 0;
    for (size_t i = 0; i < name.size();)
    {
        const auto byte = (unsigned char) name[i];
        // The length of this UTF-8 sequence; a stray continuation byte counts as one.
        const size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        const auto sequence = name.substr (i, length);
        i += length;

        // Only the lead byte is tested, so tabs, newlines and DEL are dropped without counting
        // towards the limit.
        if (byte < 0x20 || byte == 0x7f)
            continue;
        // The count is in whole sequences, so 24 characters may take more than 24 bytes, and no
        // sequence is split.
        if (characters == maxLength)
            break;
        kept += sequence;
        ++characters;
    }

    // Trimming happens after the cut, so leading spaces use up the limit and the result can be
    // shorter than 24 characters.
    const auto first = kept.find_first_not_of (' ');
    if (first == std::string::npos)
        return {};
    return kept.substr (first, kept.find_last_not_of (' ') - first + 1);
}

void PatternNames::set (int number, const std::string& name)
{
    if (number >= 0 && number < PatternBank::numPatterns)
        names[(size_t) number] = tidy (name);
}

const std::string& PatternNames::get (int number) const noexcept
{
    // A static string, so the returned reference stays valid after the call.
    static const std::string none;
    return number >= 0 && number < PatternBank::numPatterns ? names[(size_t) number] : none;
}

std::string PatternNames::label (int number) const
{
    const auto& name = get (number);
    // The space is added only when there is a name, which gives "A1" rather than "A1 ".
    return SongModel::patternName (number) + (name.empty() ? "" : " " + name);
}

bool PatternNames::isEmpty() const noexcept
{
    return std::all_of (names.begin(), names.end(), [] (const std::string& n) { return n.empty(); });
}

void PatternNames::clear() noexcept
{
    for (auto& name : names)
        name.clear();
}

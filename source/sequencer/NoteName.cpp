/*
 * Converts between MIDI note numbers and the names musicians write, such as "C#4". `of` takes the
 * pitch class from the note modulo 12 and the octave from note / 12 - 1. `parse` trims the text,
 * then reads a letter, an optional accidental and an optional octave in that order, removing each
 * from the front as it goes. It returns nothing when any text is left over or the note falls
 * outside 0..127.
 */
#include "sequencer/NoteName.h"

#include <algorithm>
#include <cctype>

std::string NoteName::of (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    note = std::clamp (note, 0, 127);
    // Note 61 gives names[1], "C#", and 61 / 12 - 1 = 4, so the result is "C#4".
    return std::string (names[note % 12]) + std::to_string (note / 12 - 1);
}

std::optional<int> NoteName::parse (std::string_view text, int near)
{
    while (! text.empty() && std::isspace ((unsigned char) text.front()))
        text.remove_prefix (1);
    while (! text.empty() && std::isspace ((unsigned char) text.back()))
        text.remove_suffix (1);
    if (text.empty())
        return {};

    // This table is indexed by the letter minus 'A', so it starts at A, which is pitch class 9.
    static constexpr int letterClasses[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    const auto letter = (char) std::toupper ((unsigned char) text.front());
    if (letter < 'A' || letter > 'G')
        return {};
    int pitchClass = letterClasses[letter - 'A'];
    text.remove_prefix (1);

    // The first character was already read as the letter, so in "bb1" the first b is the note B
    // and the second b is the flat.
    if (! text.empty() && (text.front() == '#' || text.front() == 'b'))
    {
        pitchClass += text.front() == '#' ? 1 : -1;
        text.remove_prefix (1);
    }

    // With the default near of 36, the octave is 36 / 12 - 1 = 2.
    int octave = std::clamp (near, 0, 127) / 12 - 1;
    if (! text.empty())
    {
        const bool negative = text.front() == '-';
        if (negative)
            text.remove_prefix (1);
        // Exactly one digit must remain, so "C10" and a bare "C-" both give nothing.
        if (text.size() != 1 || ! std::isdigit ((unsigned char) text.front()))
            return {};
        octave = (text.front() - '0') * (negative ? -1 : 1);
    }

    // B#3 is C4 and Cb4 is B3: the accidental may cross into the next octave.
    const auto note = 12 * (octave + 1) + pitchClass;
    // "Cb-1" gives -1 and "G#9" gives 128; both are rejected.
    if (note < 0 || note > 127)
        return {};
    return note;
}

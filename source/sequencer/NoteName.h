#pragma once

#include <optional>
#include <string>
#include <string_view>

// Note names with their octave, as a musician reads and types them: MIDI 60 is C4, so note 0 is C-1 and 127 is G9.
class NoteName
{
public:
    // "C-1" .. "G9", sharps for the black keys; notes outside 0..127 are clamped.
    static std::string of (int note);

    // A typed name: a letter A to G (either case), an optional sharp ("#") or flat ("b"), and an optional octave
    // from -1 to 9 ("A#2", "bb1", "c-1"); spaces around it are ignored. Without an octave the note is taken in the
    // octave of `near`. Nothing for text that is no note name or a note outside 0..127.
    static std::optional<int> parse (std::string_view text, int near = 36);
};

#pragma once

#include "sequencer/PatternBank.h"

#include <array>
#include <string>

// The names a user gives patterns ("Verse", "Break"), shown beside their numbers in the patterns view, the song
// and the MIDI export's markers. Only the message thread reads or writes them; the audio thread never needs them.
class PatternNames
{
public:
    static constexpr size_t maxLength = 24; // characters; a name is a word or two, not a note

    // Stores the name tidied: control characters dropped, spaces at either end trimmed, at most maxLength
    // characters (UTF-8 kept whole). An empty name removes it. Numbers outside 0..63 are ignored.
    void set (int number, const std::string& name);
    const std::string& get (int number) const noexcept;

    // "A1 Verse", or "A1" for a pattern without a name.
    std::string label (int number) const;

    bool isEmpty() const noexcept;
    void clear() noexcept;

    bool operator== (const PatternNames&) const = default;

    static std::string tidy (const std::string& name);

private:
    std::array<std::string, PatternBank::numPatterns> names;
};

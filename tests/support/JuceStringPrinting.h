#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Lets failing expectations print JUCE strings as text.
namespace juce
{
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
} // namespace juce

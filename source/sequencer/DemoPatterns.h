#pragma once

class PatternBank;

// Resets the bank and writes the one-bar bass line and drum groove of pattern 0 that a new instrument (and INIT)
// starts with.
void loadDemoPatterns (PatternBank& bank) noexcept;

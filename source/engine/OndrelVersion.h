#pragma once

// The instrument's one version number, set in the top CMakeLists.txt; the build writes its definition from there.
// The plug-in formats and the package take the same number from the build directly.
struct OndrelVersion
{
    static const char* const text; // "1.1.0"
};

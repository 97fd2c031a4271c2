#pragma once

#include <cstddef>

// One preset of the factory library as the build embedded it: presets/<style>/<name>.ondrel, its text whole.
struct FactoryPresetData
{
    const char* style;
    const char* name;
    const char* text;
    size_t size;
};

// Every embedded preset, by style and then by name as the folders sort; written by the build (see
// cmake/EmbedPresets.cmake).
extern const FactoryPresetData* const factoryPresetData;
extern const int numFactoryPresetData;

#pragma once

#include <juce_core/juce_core.h>

// The bundles under test, given on the command line.
struct HostCheckPaths
{
    juce::File vst3Bundle;
    juce::File lv2Bundle;
};

HostCheckPaths& hostCheckPaths();

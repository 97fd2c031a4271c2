#include "DesktopSession.h"
#include "HostCheckPaths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

HostCheckPaths& hostCheckPaths()
{
    static HostCheckPaths paths;
    return paths;
}

// Usage: ondrel_host_check --vst3=<Ondrel.vst3> --lv2=<Ondrel.lv2> [GoogleTest options]
int main (int argc, char** argv)
{
    prepareDesktopSession();
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg.startsWith ("--vst3="))
            hostCheckPaths().vst3Bundle = juce::File (arg.fromFirstOccurrenceOf ("=", false, false));
        else if (arg.startsWith ("--lv2="))
            hostCheckPaths().lv2Bundle = juce::File (arg.fromFirstOccurrenceOf ("=", false, false));
    }

    // This thread is the host's message thread: scanning, instances, state and editors all live here.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

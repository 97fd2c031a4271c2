#include "fuzz/FuzzSupport.h"
#include "support/JuceStringPrinting.h"

#include <gtest/gtest.h>

// The fuzz targets' seed corpus, valid and broken documents alike, and every input a fuzzing run ever found, go
// through the same loading and checks here on every test run: in range after loading, the same after a save and a
// load, and playable.
namespace
{
juce::File corpusFolder (const char* target)
{
    return juce::File (ONDREL_TEST_DATA_DIR).getSiblingFile ("fuzz").getChildFile ("corpus").getChildFile (target);
}

void replay (const char* target, void (*load) (const uint8_t*, size_t))
{
    auto previous = fuzz::failureHandler();
    juce::String current;
    fuzz::failureHandler() = [&current] (const std::string& what) { ADD_FAILURE() << current << ": " << what; };

    const auto files = corpusFolder (target).findChildFiles (juce::File::findFiles, false);
    EXPECT_GE (files.size(), 8) << corpusFolder (target).getFullPathName();
    for (const auto& file : files)
    {
        current = file.getFileName();
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << current;
        load (static_cast<const uint8_t*> (data.getData()), data.getSize());
    }

    fuzz::failureHandler() = previous;
}
} // namespace

TEST (StateInputCorpus, EveryStateBlobLoadsIntoRangeAndRoundTrips) { replay ("state", fuzz::loadStateBlob); }

TEST (StateInputCorpus, EveryPresetFileLoadsIntoRangeAndRoundTrips) { replay ("preset", fuzz::loadPresetFile); }

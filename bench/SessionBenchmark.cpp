// What the standalone application's autosave costs its message thread: once a second it takes the whole state and
// compares it with the last one (SessionAutosave::update). Reported per check; at one check a second, 1 ms is 0.1 %
// of a core.
#include "engine/OndrelProcessor.h"
#include "engine/SessionAutosave.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
void AutosaveCheck (benchmark::State& state)
{
    OndrelProcessor processor;
    juce::TemporaryFile folder;
    SessionAutosave autosave { folder.getFile(), 1 };
    double now = 0.0;

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        benchmark::DoNotOptimize (autosave.update (blob, now));
        now += 1.0;
    }
    state.counters["state_bytes"] = [&processor]
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return (double) blob.getSize();
    }();
    folder.getFile().deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::RegisterBenchmark ("AutosaveCheck", AutosaveCheck)->Unit (benchmark::kMillisecond);

    // The processor's parameter tree wants JUCE's message manager, as in the application.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

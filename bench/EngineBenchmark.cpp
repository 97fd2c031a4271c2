// What one second of audio costs the engine, through the same processBlock the application calls. Each case
// reports "x_real_time": seconds of audio rendered per second of CPU time.
#include "engine/OndrelProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>

namespace
{
struct Rig
{
    Rig (double rate, int block) : sampleRate (rate), blockSize (block), buffer (2, block)
    {
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (4096);
    }

    ~Rig() { processor->releaseResources(); }

    static void set (juce::RangedAudioParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    void play() { processor->getEngine().getClock().requestStart(); }

    void render (double seconds)
    {
        for (auto samples = (int64_t) (seconds * sampleRate); samples > 0; samples -= blockSize)
            processor->processBlock (buffer, midi);
    }

    double sampleRate;
    int blockSize;
    std::unique_ptr<OndrelProcessor> processor = std::make_unique<OndrelProcessor>();
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Each iteration renders one bar at 120 BPM, so every case hears the whole pattern with its reverb and echoes.
constexpr double secondsPerIteration = 2.0;

void measure (benchmark::State& state, Rig& rig)
{
    rig.render (secondsPerIteration); // the tails build up before the clock runs

    for (auto _ : state)
    {
        rig.render (secondsPerIteration);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["x_real_time"] = benchmark::Counter (secondsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

void Demo (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1));
    rig.play();
    measure (state, rig);
}

// A new instrument, transport stopped, nothing ever played.
void Idle (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1));
    measure (state, rig);
}

// Stopped a minute after playing: the reverb and delay tails have died away to exact silence, so this should cost
// what a new instrument costs.
void Stopped (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1));
    rig.play();
    rig.render (8.0);
    rig.processor->getEngine().getClock().requestStop();
    rig.render (60.0);
    measure (state, rig);
}

// Every drum row on every step, the synth holding one long slide through sixteen notes, every send fully up.
void Dense (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1));
    auto& bank = rig.processor->getEngine().getPatternBank();

    for (auto& row : bank.drumPatterns[0].steps)
        for (auto& step : row)
            step.active = true;

    const int notes[] = { 36, 48, 39, 51, 43, 31, 46, 58, 36, 41, 53, 29, 44, 56, 38, 50 };
    for (int i = 0; i < 16; ++i)
    {
        auto& step = bank.synthPatterns[0].steps[(size_t) i];
        step.note = notes[i];
        step.gate = true;
        step.slide = true;
        step.accent = i % 4 == 0;
    }

    for (const auto& strip : rig.processor->parameterRefs.strips)
    {
        Rig::set (strip.reverbSend, 1.0f);
        Rig::set (strip.delaySend, 1.0f);
    }

    rig.play();
    measure (state, rig);
}
} // namespace

// --fixed_iterations=N runs every case exactly N times, so that instruction counts under callgrind compare
// from one build to the next whatever the machine's load.
int main (int argc, char** argv)
{
    int fixedIterations = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (juce::String (argv[i]).startsWith ("--fixed_iterations="))
        {
            fixedIterations = juce::String (argv[i]).fromFirstOccurrenceOf ("=", false, false).getIntValue();
            std::copy (argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }

    const auto add = [fixedIterations] (const char* name, void (*function) (benchmark::State&))
    {
        auto* b = benchmark::RegisterBenchmark (name, function)->ArgNames ({ "rate", "block" })->Unit (benchmark::kMillisecond);
        if (fixedIterations > 0)
            b->Iterations (fixedIterations);
        return b;
    };

    add ("Demo", Demo)->ArgsProduct ({ { 44100, 96000 }, { 32, 128, 512, 2048 } });
    add ("Idle", Idle)->Args ({ 44100, 512 });
    add ("Stopped", Stopped)->Args ({ 44100, 512 });
    add ("Dense", Dense)->Args ({ 44100, 512 });

    // The processor's parameter tree wants JUCE's message manager, as in the application.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

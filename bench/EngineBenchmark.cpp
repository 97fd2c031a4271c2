// What one second of audio costs the engine, through the same processBlock the application calls. Each case
// reports "x_real_time": seconds of audio rendered per second of CPU time.
#include "dsp/Reverb.h"
#include "engine/OndrelProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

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

// The demo with a window open: the audio thread also measures every strip and the master for the meters. Against
// Demo at the same settings it shows what the meters cost.
void Metered (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1));
    rig.processor->getEngine().getMeters().watch();
    rig.play();
    measure (state, rig);
    rig.processor->getEngine().getMeters().unwatch();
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
    rig.processor->getEngine().publishPatterns();

    for (const auto& strip : rig.processor->parameterRefs.strips)
    {
        Rig::set (strip.reverbSend, 1.0f);
        Rig::set (strip.delaySend, 1.0f);
    }

    rig.play();
    measure (state, rig);
}

// How even the cost of a block is: the demo in blocks of 64, timed one by one. Each block is played in several
// passes over the same music and keeps its fastest time, so what is left is the engine's own work on that block
// (the notes and hits it starts, the voices sounding) and not the machine's interruptions. Reports the 99th
// percentile and the slowest block against the median.
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

double percentile (std::vector<double> values, double fraction)
{
    const auto index = (size_t) std::min ((double) values.size() - 1.0, fraction * (double) (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) index, values.end());
    return values[index];
}

void BlockSpread (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1));
    rig.play();
    rig.render (secondsPerIteration);

    // A pass is the fewest whole bars that are also whole blocks (eight bars at 44.1 kHz with blocks of 64), so
    // block i of every pass falls on the same music.
    const auto samplesPerBar = (int64_t) std::llround (secondsPerIteration * rig.sampleRate);
    const auto blocksPerPass = (size_t) (std::lcm (samplesPerBar, (int64_t) rig.blockSize) / rig.blockSize);
    std::vector<double> fastest (blocksPerPass, 1.0e9);

    for (auto _ : state)
    {
        for (size_t block = 0; block < blocksPerPass; ++block)
        {
            const auto start = std::chrono::steady_clock::now();
            rig.processor->processBlock (rig.buffer, rig.midi);
            fastest[block] = std::min (fastest[block], secondsSince (start));
        }
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    const auto median = percentile (fastest, 0.5);
    state.counters["median_us"] = median * 1.0e6;
    state.counters["p99_over_median"] = percentile (fastest, 0.99) / median;
    state.counters["max_over_median"] = percentile (fastest, 1.0) / median;
}

// The first block a new instrument plays after prepareToPlay, against the blocks that follow it: whatever prepare
// leaves cold or undone shows here as a slow first block. The demo plays from the first sample. Only the first
// iteration in a process meets code that has never run ("first_over_steady"; scripts/bench runs this case alone in
// a few fresh processes for it); the later ones show a new instrument in a warm process ("again_over_steady").
void FirstBlock (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    std::vector<double> ratios;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto rig = std::make_unique<Rig> (sampleRate, blockSize);
        rig->play();
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        rig->processor->processBlock (rig->buffer, rig->midi);
        const auto first = secondsSince (start);

        state.PauseTiming();
        std::vector<double> steady;
        for (int block = 0; block < 64; ++block)
        {
            start = std::chrono::steady_clock::now();
            rig->processor->processBlock (rig->buffer, rig->midi);
            steady.push_back (secondsSince (start));
        }
        ratios.push_back (first / percentile (steady, 0.5));
        rig.reset();
        state.ResumeTiming();
    }

    state.counters["first_over_steady"] = ratios.front();
    if (ratios.size() > 1)
        state.counters["again_over_steady"] = percentile ({ ratios.begin() + 1, ratios.end() }, 0.5);
}

// The block in which a preset picked while playing takes over at the bar line: the audio thread copies the staged
// patterns into the bank and hands every setting on afresh. Blocks of 64, against the median block before it
// ("takeover_over_steady", the median over the iterations) and in microseconds ("takeover_us").
void BarLineTakeover (benchmark::State& state)
{
    Rig rig ((double) state.range (0), (int) state.range (1));
    rig.play();
    rig.render (secondsPerIteration);

    OndrelProcessor other;
    Rig::set (other.parameterRefs.filterCutoff, 1800.0f);
    other.getEngine().getPatternBank().setChain ({ 0, 0, 0, 0 });
    other.getEngine().publishPatterns();
    const auto document = other.createStateTree();
    auto& engine = rig.processor->getEngine();
    std::vector<double> ratios, takeovers;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.processor->pendingLoad.request (document, "Other", {});
        std::vector<double> steady;
        double takeover = 0.0;
        while (takeover == 0.0)
        {
            const auto start = std::chrono::steady_clock::now();
            rig.processor->processBlock (rig.buffer, rig.midi);
            const auto seconds = secondsSince (start);
            if (engine.getStagedLoad() == AudioEngine::StagedLoad::armed)
                steady.push_back (seconds);
            else
                takeover = seconds;
        }
        rig.processor->pendingLoad.poll();
        rig.processor->processBlock (rig.buffer, rig.midi);
        takeovers.push_back (takeover);
        ratios.push_back (takeover / percentile (steady, 0.5));
        state.ResumeTiming();
    }

    state.counters["takeover_us"] = percentile (takeovers, 0.5) * 1.0e6;
    state.counters["takeover_over_steady"] = percentile (ratios, 0.5);
}

// The reverberators alone on a stereo bus of noise, with the instrument's default settings: the framework's, which
// the instrument's reverb must sound exactly like, and the instrument's own. Their speeds next to the demo's say
// on any machine how the engine's cost compares with one well-known effect.
template <typename Process>
void measureBus (benchmark::State& state, Process&& process)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    juce::AudioBuffer<float> noise (2, blockSize), bus (2, blockSize);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
    const auto blocks = (int64_t) (secondsPerIteration * sampleRate) / blockSize;

    for (auto _ : state)
    {
        for (int64_t b = 0; b < blocks; ++b)
        {
            bus.makeCopyOf (noise, true);
            process (bus);
            benchmark::DoNotOptimize (bus.getReadPointer (0));
        }
    }

    state.counters["x_real_time"] = benchmark::Counter ((double) blocks * blockSize / sampleRate,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}

void FrameworkReverb (benchmark::State& state)
{
    juce::dsp::Reverb reverb;
    reverb.prepare ({ (double) state.range (0), (juce::uint32) state.range (1), 2 });
    juce::dsp::Reverb::Parameters parameters;
    parameters.roomSize = 0.6f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    reverb.setParameters (parameters);
    measureBus (state, [&] (juce::AudioBuffer<float>& bus)
    {
        juce::dsp::AudioBlock<float> block (bus);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}

void OwnReverb (benchmark::State& state)
{
    Reverb reverb;
    reverb.setRoomSize (0.6f);
    reverb.setMix (1.0f);
    reverb.prepare ((double) state.range (0), (int) state.range (1));
    measureBus (state, [&] (juce::AudioBuffer<float>& bus) { reverb.process (bus); });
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
    add ("Metered", Metered)->ArgsProduct ({ { 44100 }, { 64, 512 } });
    add ("Idle", Idle)->Args ({ 44100, 512 });
    add ("Stopped", Stopped)->Args ({ 44100, 512 });
    add ("Dense", Dense)->Args ({ 44100, 512 });
    add ("BlockSpread", BlockSpread)->Args ({ 44100, 64 })->Iterations (fixedIterations > 0 ? fixedIterations : 5);
    add ("FirstBlock", FirstBlock)->Args ({ 44100, 512 })->Iterations (fixedIterations > 0 ? fixedIterations : 20);
    add ("BarLineTakeover", BarLineTakeover)->Args ({ 44100, 64 })->Iterations (fixedIterations > 0 ? fixedIterations : 20);
    add ("FrameworkReverb", FrameworkReverb)->Args ({ 44100, 512 });
    add ("OwnReverb", OwnReverb)->Args ({ 44100, 512 });

    // The processor's parameter tree wants JUCE's message manager, as in the application.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

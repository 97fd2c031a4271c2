// What the bass voice's parts cost on their own, away from the noise of the whole engine: the ladder over
// stretches of 64 with a sweeping cutoff, and the whole voice playing a pattern of plain and accented notes.
#include "dsp/DiodeLadderFilter.h"
#include "dsp/SynthVoice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int seconds = 1;

// A saw into the ladder with the cutoff falling like the voice's envelope sweep, restarting every eighth of a second.
void LadderStretch (benchmark::State& state)
{
    const int total = static_cast<int> (rate) * seconds;
    std::vector<float> input ((size_t) total), cutoffs ((size_t) total), output ((size_t) total);
    float phase = 0.0f, level = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        phase += 55.0f / static_cast<float> (rate);
        if (phase >= 1.0f)
            phase -= 1.0f;
        input[(size_t) i] = phase + phase - 1.0f;
        level = i % 5512 == 0 ? 1.0f : level * 0.9997f;
        cutoffs[(size_t) i] = 400.0f * std::exp2 (5.0f * level);
    }

    DiodeLadderFilter filter;
    filter.prepare (rate, 512);
    filter.setResonance (0.6f);
    for (auto _ : state)
    {
        for (int done = 0; done < total; done += DiodeLadderFilter::maxStretch)
            filter.processStretch (input.data() + done, cutoffs.data() + done, output.data() + done,
                                   std::min (DiodeLadderFilter::maxStretch, total - done));
        benchmark::DoNotOptimize (output.data());
    }
    state.counters["x_real_time"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Sixteenth notes at 120 BPM, every third accented, each held for half its step.
void SynthVoiceNotes (benchmark::State& state)
{
    SynthVoice voice;
    voice.prepare (rate, 512);
    voice.setSettings ({});
    voice.snapSmoothing();
    const int step = static_cast<int> (rate / 8.0);
    std::array<float, 512> out {};
    const juce::MidiBuffer noMidi;
    int note = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < static_cast<int> (rate) * seconds; i += step)
        {
            voice.startNote (36 + (note * 7) % 12, false, note % 3 == 0);
            ++note;
            for (int done = 0; done < step; done += 512)
            {
                if (done >= step / 2 && done - 512 < step / 2)
                    voice.releaseNote();
                voice.render (out.data(), std::min (512, step - done), noMidi, 0);
            }
        }
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["x_real_time"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (LadderStretch)->Unit (benchmark::kMicrosecond);
BENCHMARK (SynthVoiceNotes)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();

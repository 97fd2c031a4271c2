#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Makes a waveform that jumps (saw, pulse and square edges) band-limited. Each jump of the naive waveform is
// corrected by the difference between a band-limited step and the ideal one, placed at the jump's exact position
// between two samples. The band-limited step is the integral of a windowed sinc over 32 taps, in one of two shapes:
// - Guarded (the synth's oscillator; Kaiser beta 9, cut off at 0.42 x the rate): flat to within 0.2 dB up to 0.36 x
//   the rate, -60 dB at half the rate and below -95 dB from 0.54 x the rate on, so nothing folds back at all.
// - Open (the drums' squares; beta 7, cut off at 0.47 x the rate): flat up to 18 kHz at 44.1 kHz and -2.7 dB at
//   20 kHz, so the top octave sounds the same at every rate; what folds back lands above 20 kHz at 44.1 kHz, and is
//   75 dB down from 0.55 x the rate on (what would fold under 19.8 kHz).
// The corrections reach 16 samples to either side of a jump, so the output lags the naive waveform by `latency`
// samples.
class BandLimitedSteps
{
public:
    static constexpr int latency = 16;

    enum class Shape
    {
        Guarded,
        Open
    };

    explicit BandLimitedSteps (Shape shape = Shape::Guarded) noexcept;

    // Forgets every jump; the waveform is taken to have held `value` for as long as the delay reaches back.
    void reset (float value) noexcept;

    // Takes the naive waveform's next sample and returns the corrected one from `latency` samples earlier.
    float next (float naive) noexcept
    {
        if (++position == end)
            moveBack();
        line[(std::size_t) position] += naive;
        return line[(std::size_t) (position - latency)];
    }

    // A jump by `height` after the sample taken last, `fraction` of the way to the next one (0 excluded, 1 included:
    // at 1 the next sample is the first to have jumped).
    void addStep (float fraction, float height) noexcept;

private:
    static constexpr int taps = 2 * latency;

    // The slots run straight through the line, so a jump's taps are always one unbroken run. Slot `position` holds
    // the sample taken last, the `latency` before it are still due out (the oldest first) and the `latency` after it
    // wait for samples to come; everything further on is empty. Near the end of the line the live slots move back to
    // its start, once every `room` samples.
    static constexpr int room = 64;
    static constexpr int length = 2 * latency + room;
    static constexpr int end = length - latency;

    void moveBack() noexcept
    {
        static_assert (end - latency >= taps, "the slots kept and the ones they move to do not overlap");
        for (int i = 0; i < taps; ++i)
            line[(std::size_t) i] = line[(std::size_t) (end - latency + i)];
        for (int i = taps; i < length; ++i)
            line[(std::size_t) i] = 0.0f;
        position = latency;
    }

    const float* table;                // the shape's corrections: [segment][power of u][tap]
    std::array<float, length> line {}; // naive samples plus the corrections they have collected so far
    int32_t position = latency;         // slot of the sample taken last
};

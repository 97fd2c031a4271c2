#include "dsp/MasterGlue.h"

#include "dsp/RationalTanh.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr float thresholdDb = -6.0f; // of the level the compressor hears
constexpr float kneeDb = 10.0f;
constexpr float slope = 1.0f - 1.0f / 3.0f; // 3:1
// Where the knee starts, as a mean square: 10^((-6 - 5) / 10).
const float kneeStart = std::pow (10.0f, (thresholdDb - 0.5f * kneeDb) / 10.0f);

// The clipper passes everything up to -4.5 dBFS and bends what is above towards +1.5 dBFS.
const float clipKnee = std::pow (10.0f, -4.5f / 20.0f);
const float clipRoom = std::pow (10.0f, 1.5f / 20.0f) - clipKnee;

// A level or a reduction this small counts as none, so that a silent bus comes to rest.
constexpr float quietestLevel = 1.0e-10f; // -100 dB
constexpr float smallestReduction = 0.01f; // dB, far below what anyone hears

// Anything louder than +60 dBFS is heard as +60 dBFS, and so is what is not a number: one bad sample must not leave
// the level infinite or undefined for ever after.
float heard (float square) noexcept { return square < 1.0e6f ? square : 1.0e6f; }

bool isPositiveZero (float x) noexcept { return std::bit_cast<uint32_t> (x) == 0; }
} // namespace

void MasterGlue::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    const auto coefficient = [this] (float seconds)
    { return 1.0f - std::exp (-static_cast<float> (controlStep) / (seconds * static_cast<float> (sampleRate))); };
    levelCoefficient = coefficient (0.05f);
    attackCoefficient = coefficient (0.03f);
    releaseCoefficient = coefficient (0.55f);
    chargeCoefficient = coefficient (1.0f);
    drainCoefficient = coefficient (3.0f);
    drainStep = 0.5f * static_cast<float> (controlStep) / static_cast<float> (sampleRate);
    reset();
}

void MasterGlue::reset()
{
    level = reduction = memory = loudest = 0.0f;
    fromGain = toGain = gain = 1.0f;
    phase = 0;
}

bool MasterGlue::isAtRest() const noexcept
{
    return level == 0.0f && reduction == 0.0f && memory == 0.0f && loudest == 0.0f && fromGain == 1.0f
        && toGain == 1.0f;
}

bool MasterGlue::passSilence (int) noexcept
{
    if (! isAtRest())
        return false;

    // Silence at rest leaves everything as it is. The control steps start afresh with the next sound, so a
    // passage sounds the same whatever stretch of silence came before it.
    phase = 0;
    gain = 1.0f;
    return true;
}

float MasterGlue::clip (float x) noexcept
{
    const auto size = std::abs (x);
    if (! (size > clipKnee))
        return x;
    return std::copysign (clipKnee + clipRoom * rationalTanh ((size - clipKnee) / clipRoom), x);
}

void MasterGlue::updateControl() noexcept
{
    level += (heard (loudest) - level) * levelCoefficient;
    if (level < quietestLevel)
        level = 0.0f;
    loudest = 0.0f;

    // The soft knee: a parabola from no reduction at its start to the full slope at its end.
    float target = 0.0f;
    if (level > kneeStart)
    {
        const auto over = 10.0f * std::log10 (level) - thresholdDb;
        target = over < 0.5f * kneeDb ? slope * (over + 0.5f * kneeDb) * (over + 0.5f * kneeDb) / (2.0f * kneeDb)
                                      : slope * over;
    }

    if (target > memory)
        memory += (target - memory) * chargeCoefficient;
    else if ((memory = std::max (target, memory - std::max (memory * drainCoefficient, drainStep))) < smallestReduction)
        memory = 0.0f;

    if (target > reduction)
        reduction += (target - reduction) * attackCoefficient;
    else if ((reduction += (std::max (target, memory) - reduction) * releaseCoefficient) < smallestReduction)
        reduction = 0.0f;

    fromGain = toGain;
    toGain = reduction > 0.0f ? std::exp2 (reduction * (-0.05f * 3.321928f)) : 1.0f; // 10^(-dB / 20)
}

void MasterGlue::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto numSamples = buffer.getNumSamples();

    if (isAtRest() && std::all_of (left, left + numSamples, isPositiveZero)
        && (right == nullptr || std::all_of (right, right + numSamples, isPositiveZero)))
    {
        passSilence (numSamples);
        return;
    }

    constexpr float share = 1.0f / static_cast<float> (controlStep);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = left[i];
        const auto r = right != nullptr ? right[i] : l;

        // At rest, silence passes without starting a control step (see passSilence).
        if (phase == 0 && isPositiveZero (l) && isPositiveZero (r) && isAtRest())
            continue;

        loudest = std::max (loudest, heard (std::max (l * l, r * r)));

        ++phase;
        gain = fromGain + (toGain - fromGain) * (static_cast<float> (phase) * share);
        left[i] = clip (l * gain);
        if (right != nullptr)
            right[i] = clip (r * gain);

        if (phase == controlStep)
        {
            updateControl();
            phase = 0;
        }
    }
}

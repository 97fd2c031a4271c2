#include "engine/Mixer.h"

#include "dsp/SameBits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace
{
constexpr float stripSmoothingMs = 10.0f;
constexpr float masterSmoothingMs = 20.0f;
constexpr float pi = 3.1415927f;

// A sub-block that is shorter than the last one reuses the bus memory instead of reallocating.
void fitBus (juce::AudioBuffer<float>& bus, int numSamples)
{
    if (bus.getNumSamples() != numSamples || bus.getNumChannels() != 2)
        bus.setSize (2, numSamples, false, false, true);
}

// The loops below take their buffers as restrict: the tracks, the output and the send buses never overlap, and
// without the promise the compiler checks every pair for overlap before each loop, which a short block feels.
void addStrip (const float* __restrict x, int length, float gain, float panLeft, float panRight, float reverbSend,
               float delaySend, float* __restrict left, float* __restrict right, float* __restrict reverbSum,
               float* __restrict delaySum) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto v = gain * x[i];
        left[i] += panLeft * v;
        right[i] += panRight * v;
        reverbSum[i] += reverbSend * v;
        delaySum[i] += delaySend * v;
    }
}

void addReturn (float* __restrict to, const float* __restrict from, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        to[i] += from[i];
}

void applyGain (float* __restrict left, float* __restrict right, float gain, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
}
} // namespace

Mixer::Mixer()
{
    reverb.setMix (1.0f);
    delay.setMix (1.0f);
}

void Mixer::prepare (double sampleRate, int blockSize)
{
    const auto stripCoefficient = OnePoleSmoother::coefficientFor (sampleRate, stripSmoothingMs);

    for (auto& strip : strips)
        for (auto* smoother : { &strip.gain, &strip.pan, &strip.reverbSend, &strip.delaySend })
        {
            smoother->coefficient = stripCoefficient;
            smoother->snapToTarget();
        }

    reverb.prepare (sampleRate, blockSize);
    delay.prepare (sampleRate, blockSize);
    glue.prepare (sampleRate, blockSize);
    limiter.prepare (sampleRate, blockSize);
    limiter.setThreshold (std::pow (10.0f, -0.015f)); // -0.3 dBFS

    master.coefficient = OnePoleSmoother::coefficientFor (sampleRate, masterSmoothingMs);
    master.snapToTarget();
    steady.fill (false);

    const auto busLength = std::max (0, blockSize);
    for (auto* bus : { &reverbBus, &delayBus })
        if (bus->getNumSamples() != busLength || bus->getNumChannels() != 2)
            bus->setSize (2, busLength);

    if (ownOutputDelay.getNumSamples() != limiter.getLookahead())
        ownOutputDelay.setSize (2 * numStrips, limiter.getLookahead());
    ownOutputDelay.clear();
    ownOutputPosition = 0;
    onOwnOutput.fill (false);
}

void Mixer::reset()
{
    reverb.reset();
    delay.reset();
    glue.reset();
    limiter.reset();
    ownOutputDelay.clear();
}

void Mixer::setSettings (const Settings& settings) noexcept
{
    for (size_t j = 0; j < strips.size(); ++j)
    {
        const auto& from = settings.strips[j];
        auto& strip = strips[j];
        if (! (sameBits (strip.gain.target, from.gain) && sameBits (strip.pan.target, from.pan)
               && sameBits (strip.reverbSend.target, from.reverbSend) && sameBits (strip.delaySend.target, from.delaySend)))
            steady[j] = false;
        strip.gain.target = from.gain;
        strip.pan.target = from.pan;
        strip.mute = from.mute;
        strip.solo = from.solo;
        strip.reverbSend.target = from.reverbSend;
        strip.delaySend.target = from.delaySend;
    }

    if (settings.reverbRoomSize != reverbRoomSize || settings.reverbDamping != reverbDamping)
    {
        reverb.setRoomSize (settings.reverbRoomSize);
        reverb.setDamping (settings.reverbDamping);
        reverbRoomSize = settings.reverbRoomSize;
        reverbDamping = settings.reverbDamping;
    }

    delay.setDelayTime (settings.delayTime);
    delay.setFeedback (settings.delayFeedback);
    master.target = settings.masterGain;
}

void Mixer::snapSmoothing()
{
    for (auto& strip : strips)
        for (auto* smoother : { &strip.gain, &strip.pan, &strip.reverbSend, &strip.delaySend })
            smoother->snapToTarget();

    steady.fill (false);
    master.snapToTarget();
    reverb.restartOnSettings();
}

bool Mixer::process (const Tracks& tracks, juce::AudioBuffer<float>& output, int numSamples,
                     const StripOutputs* stripOutputs)
{
    numSamples = std::min (numSamples, output.getNumSamples());

    if (numSamples <= 0 || output.getNumChannels() < 2)
        return false;

    const auto anySolo = std::any_of (strips.begin(), strips.end(), [] (const MixerStrip& s) { return s.solo; });

    fitBus (reverbBus, numSamples);
    fitBus (delayBus, numSamples);

    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);
    auto* reverbLeft = reverbBus.getWritePointer (0);
    auto* reverbRight = reverbBus.getWritePointer (1);
    auto* delayLeft = delayBus.getWritePointer (0);
    auto* delayRight = delayBus.getWritePointer (1);

    // Strip by strip, each adding into the four sums in strip order, which gives every sample the same sum as
    // adding the strips up sample by sample. The sums start at +0, so they can never become -0: a strip whose
    // contribution is zero leaves them bit for bit as they are and can be left out, and so can an effect return
    // of +0. They are cleared only once some strip adds to them.
    bool summing = false;
    const auto startSums = [&]
    {
        if (! std::exchange (summing, true))
            for (auto* sum : { left, right, reverbLeft, delayLeft })
                std::fill_n (sum, numSamples, 0.0f);
    };

    const auto capturing = stemCapture != nullptr && stemCapture->buffer.getNumChannels() == 2 * StemCapture::numStems
                        && stemCapture->written + numSamples <= stemCapture->buffer.getNumSamples();
    const auto stemChannel = [this, capturing] (int channel) -> float*
    { return capturing ? stemCapture->buffer.getWritePointer (channel, stemCapture->written) : nullptr; };

    if (capturing)
        startSums();

    for (size_t j = 0; j < strips.size(); ++j)
    {
        auto& strip = strips[j];
        const auto* x = tracks.buffers[j];
        const auto length = x != nullptr ? std::clamp (tracks.lengths[j], 0, numSamples) : 0;
        const auto audible = anySolo ? (strip.solo && ! strip.mute) : ! strip.mute;
        auto* stemLeft = stemChannel (2 * (int) j);
        auto* stemRight = stemChannel (2 * (int) j + 1);

        // A strip on an output of its own plays there instead of into the sum; its sends stay with the mix.
        const auto ownOutput = stripOutputs != nullptr && stripOutputs->left[j] != nullptr && stripOutputs->right[j] != nullptr;
        auto* stripLeft = ownOutput ? stripOutputs->left[j] : left;
        auto* stripRight = ownOutput ? stripOutputs->right[j] : right;
        if (ownOutput)
        {
            std::fill_n (stripLeft, numSamples, 0.0f);
            std::fill_n (stripRight, numSamples, 0.0f);
        }

        // A strip stays steady, every smoother settled on a finite value, until a target moves; most blocks then
        // need none of the checks below.
        if (! steady[j])
        {
            if (! isFinite (strip))
            {
                // Not a number in a setting spreads into every sum even from silence: take the long way.
                startSums();
                mixStripSampleBySample (j, audible, x, length, stripLeft, stripRight, reverbLeft, delayLeft, numSamples,
                                        stemLeft, stemRight);
                continue;
            }
            steady[j] = isSettled (strip);
        }

        if (! audible || isSilent (x, length))
        {
            if (capturing)
            {
                std::fill_n (stemLeft, numSamples, 0.0f);
                std::fill_n (stemRight, numSamples, 0.0f);
            }

            // Smoothers run even for a silent strip, so unmuting lands on the current settings.
            if (! steady[j])
                for (auto* smoother : { &strip.gain, &strip.pan, &strip.reverbSend, &strip.delaySend })
                    smoother->skip (numSamples);
            continue;
        }

        startSums();

        if (steady[j])
        {
            const auto gain = strip.gain.current;
            const auto reverbSend = strip.reverbSend.current;
            const auto delaySend = strip.delaySend.current;
            const auto panLeft = panLawFor (j, strip.pan.current).left;
            const auto panRight = panLaws[j].right;

            if (capturing)
            {
                std::fill_n (stemLeft, numSamples, 0.0f);
                std::fill_n (stemRight, numSamples, 0.0f);
                for (int i = 0; i < length; ++i)
                {
                    const auto v = gain * x[i];
                    stemLeft[i] = panLeft * v;
                    stemRight[i] = panRight * v;
                }
            }

            addStrip (x, length, gain, panLeft, panRight, reverbSend, delaySend, stripLeft, stripRight, reverbLeft,
                      delayLeft);
            continue;
        }

        mixStripSampleBySample (j, audible, x, length, stripLeft, stripRight, reverbLeft, delayLeft, numSamples,
                                stemLeft, stemRight);
    }

    delayOwnOutputs (stripOutputs, numSamples);

    // With nothing sent, an effect at rest would only turn silence into the same silence.
    const auto reverbAtRest = ! summing && reverb.passSilence();
    const auto delayAtRest = ! summing && delay.passSilence (numSamples);

    if (! reverbAtRest)
    {
        if (! summing)
            std::fill_n (reverbLeft, numSamples, 0.0f);
        std::copy_n (reverbLeft, numSamples, reverbRight);
        reverb.process (reverbBus);
    }

    if (! delayAtRest)
    {
        if (! summing)
            std::fill_n (delayLeft, numSamples, 0.0f);
        std::copy_n (delayLeft, numSamples, delayRight);
        delay.process (delayBus);
    }

    if (capturing)
    {
        for (int side = 0; side < 2; ++side)
        {
            std::copy_n (reverbBus.getReadPointer (side), numSamples, stemChannel (2 * StemCapture::reverbStem + side));
            std::copy_n (delayBus.getReadPointer (side), numSamples, stemChannel (2 * StemCapture::delayStem + side));
        }
        stemCapture->written += numSamples;
    }

    const auto silent = ! summing && reverbAtRest && delayAtRest;
    if (! summing)
    {
        std::fill_n (left, numSamples, 0.0f);
        std::fill_n (right, numSamples, 0.0f);
    }

    // Plain loops rather than the framework's vector routines: a short block would spend more on their set-up than
    // on the sums.
    if (! reverbAtRest)
    {
        addReturn (left, reverbLeft, numSamples);
        addReturn (right, reverbRight, numSamples);
    }

    if (! delayAtRest)
    {
        addReturn (left, delayLeft, numSamples);
        addReturn (right, delayRight, numSamples);
    }

    if (master.isSettled())
    {
        // +0 times a gain that is +0 or positive stays +0.
        if (! (silent && std::bit_cast<uint32_t> (master.current) < 0x7f800000u))
        {
            applyGain (left, right, master.current, numSamples);
        }
        else if (glue.isAtRest() && limiter.passSilence (numSamples))
        {
            glue.passSilence (numSamples);
            return true;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = master.step();
            left[i] *= gain;
            right[i] *= gain;
        }
    }

    // A view of exactly this sub-block; it refers to the output's channels and allocates nothing.
    juce::AudioBuffer<float> mixed (output.getArrayOfWritePointers(), 2, numSamples);
    glue.process (mixed);
    limiter.process (mixed);
    return false;
}

void Mixer::delayOwnOutputs (const StripOutputs* outputs, int numSamples) noexcept
{
    const auto length = ownOutputDelay.getNumSamples();
    bool any = false;

    for (size_t j = 0; j < strips.size(); ++j)
    {
        const auto own = outputs != nullptr && outputs->left[j] != nullptr && outputs->right[j] != nullptr;
        if (own && ! onOwnOutput[j])
            for (int side = 0; side < 2; ++side)
                ownOutputDelay.clear (2 * (int) j + side, 0, length);
        onOwnOutput[j] = own;
        if (! own)
            continue;

        any = true;
        for (int side = 0; side < 2; ++side)
        {
            auto* channel = side == 0 ? outputs->left[j] : outputs->right[j];
            auto* line = ownOutputDelay.getWritePointer (2 * (int) j + side);
            auto position = ownOutputPosition;

            // Nothing that is not a number leaves here, as none leaves the mix; the level is the strip's own.
            for (int i = 0; i < numSamples; ++i)
            {
                const auto in = std::isfinite (channel[i]) ? channel[i] : 0.0f;
                if (length == 0)
                {
                    channel[i] = in;
                    continue;
                }
                channel[i] = line[position];
                line[position] = in;
                position = position + 1 == length ? 0 : position + 1;
            }
        }
    }

    if (any && length > 0)
        ownOutputPosition = (int) ((ownOutputPosition + (int64_t) numSamples) % length);
}

void Mixer::mixStripSampleBySample (size_t j, bool audible, const float* x, int length, float* left, float* right,
                                    float* reverbSum, float* delaySum, int numSamples, float* stemLeft,
                                    float* stemRight) noexcept
{
    auto& strip = strips[j];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = i < length ? x[i] : 0.0f;
        const auto gain = strip.gain.step();
        const auto pan = strip.pan.step();
        const auto reverbSend = strip.reverbSend.step();
        const auto delaySend = strip.delaySend.step();

        const auto v = audible ? gain * sample : 0.0f;
        const auto& law = panLawFor (j, pan);
        left[i] += law.left * v;
        right[i] += law.right * v;
        reverbSum[i] += reverbSend * v;
        delaySum[i] += delaySend * v;

        if (stemLeft != nullptr)
        {
            stemLeft[i] = law.left * v;
            stemRight[i] = law.right * v;
        }
    }
}

const Mixer::PanLaw& Mixer::panLawFor (size_t j, float pan) noexcept
{
    // The same pan always gives the same angle, so a pan that has not moved keeps its gains.
    auto& law = panLaws[j];
    if (! (pan == law.pan))
    {
        const auto theta = (pan + 1.0f) * 0.25f * pi;
        law = { pan, std::cos (theta), std::sin (theta) };
    }
    return law;
}

bool Mixer::isSilent (const float* samples, int numSamples) noexcept
{
    // A sounding track mostly shows it in its first sample. Past that, chunks OR-ed together without a branch, so
    // the compiler can vectorise them.
    if (numSamples > 0 && (std::bit_cast<uint32_t> (samples[0]) << 1) != 0)
        return false;

    constexpr int chunk = 32;
    int i = 0;
    for (; i + chunk <= numSamples; i += chunk)
    {
        uint32_t bits = 0;
        for (int k = 0; k < chunk; ++k)
            bits |= std::bit_cast<uint32_t> (samples[i + k]) << 1; // the sign left out: -0 is silence too
        if (bits != 0)
            return false;
    }

    uint32_t bits = 0;
    for (; i < numSamples; ++i)
        bits |= std::bit_cast<uint32_t> (samples[i]) << 1;
    return bits == 0;
}

bool Mixer::isSettled (const MixerStrip& strip) noexcept
{
    return strip.gain.isSettled() && strip.pan.isSettled() && strip.reverbSend.isSettled() && strip.delaySend.isSettled();
}

bool Mixer::isFinite (const MixerStrip& strip) noexcept
{
    for (const auto* smoother : { &strip.gain, &strip.pan, &strip.reverbSend, &strip.delaySend })
        if (! std::isfinite (smoother->current) || ! std::isfinite (smoother->target) || ! std::isfinite (smoother->coefficient))
            return false;
    return true;
}

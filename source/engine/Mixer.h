#pragma once

#include "dsp/Delay.h"
#include "dsp/Limiter.h"
#include "dsp/MasterGlue.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/Reverb.h"
#include "engine/MixerStrip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <limits>

// Eight mono tracks to stereo: gain, constant-power pan, mute and solo per strip, post-fader sends to
// the reverb and delay, their returns, master gain, the glue and the look-ahead limiter.
class Mixer
{
public:
    static constexpr int numStrips = 8;

    // One strip as the engine sets it, in the units its smoothers glide in.
    struct StripSettings
    {
        float gain = 0.0f;       // linear, 0..2
        float pan = 0.0f;        // -1 left .. +1 right
        float reverbSend = 0.0f; // 0..1
        float delaySend = 0.0f;  // 0..1
        bool mute = false;
        bool solo = false;
    };

    // Everything the engine sets once per block. The defaults are the mixer as constructed.
    struct Settings
    {
        std::array<StripSettings, numStrips> strips {};
        float reverbRoomSize = 0.5f;
        float reverbDamping = 0.5f;
        float delayTime = 0.375f; // seconds
        float delayFeedback = 0.4f;
        float masterGain = 1.0f;  // linear
    };

    // The input of each strip for one sub-block: a track, or nullptr for none, and how many of its samples count.
    // A track never shares memory with the output it is mixed into.
    struct Tracks
    {
        std::array<const float*, numStrips> buffers {};
        std::array<int32_t, numStrips> lengths {};
    };

    // Each strip's share of the mix and the two effect returns, before master gain and limiter, for an offline
    // bounce that writes them as separate files: channels 2j and 2j + 1 hold strip j (left, right), then the reverb
    // return and the delay return. Every process call appends its sub-block at `written`; a sub-block that does not
    // fit is left out. The live instrument never sets one.
    struct StemCapture
    {
        static constexpr int numStems = numStrips + 2;
        static constexpr int reverbStem = numStrips;
        static constexpr int delayStem = numStrips + 1;

        juce::AudioBuffer<float> buffer { 2 * numStems, 0 };
        int written = 0;
    };

    // Strips that play on outputs of their own for one sub-block: a left and right channel per strip (each
    // numSamples long), or nullptr for a strip that stays in the mix. Such a strip keeps its level, pan and
    // sends, which still feed the effects of the mix, but leaves the stereo sum, the master gain and the
    // limiter. It comes out as late as the limiter makes the mix, so the two stay in time; it is not limited.
    struct StripOutputs
    {
        std::array<float*, numStrips> left {};
        std::array<float*, numStrips> right {};
    };

    Mixer();

    // Allocates the effects' lines and the send buses; snaps every smoother to its target.
    void prepare (double sampleRate, int blockSize);

    // Silences the reverb, the delay and the limiter; the settings and the smoothers stay as they are.
    void reset();

    // New targets for the smoothers and new effect settings. The reverb hears of its settings only when they
    // change, since every change starts its glide afresh.
    void setSettings (const Settings& settings) noexcept;

    // Every smoother, the reverberator's included, jumps to its target. Empties the reverb, so it belongs between
    // prepare and the first block.
    void snapSmoothing();

    // Writes numSamples of the mix of the tracks over the first two channels of output, and the strips that have
    // outputs of their own over those. True when the mix is +0 throughout because nothing came in and every effect
    // is at rest.
    bool process (const Tracks& tracks, juce::AudioBuffer<float>& output, int numSamples,
                  const StripOutputs* stripOutputs = nullptr);

    // Where process also writes the stems; nullptr (the default) for none. Set between blocks, on the thread that
    // processes.
    void setStemCapture (StemCapture* capture) noexcept { stemCapture = capture; }

    // Samples the limiter delays the mix, which the processor reports as its latency; valid after prepare.
    int getLimiterLookahead() const noexcept { return limiter.getLookahead(); }

    // For tests that look inside.
    const MixerStrip& getStrip (int index) const noexcept { return strips[(size_t) index]; }
    const OnePoleSmoother& getMaster() const noexcept { return master; }
    const Reverb& getReverb() const noexcept { return reverb; }
    const Delay& getDelay() const noexcept { return delay; }
    const MasterGlue& getGlue() const noexcept { return glue; }
    const Limiter& getLimiter() const noexcept { return limiter; }

private:
    std::array<MixerStrip, numStrips> strips {};
    Reverb reverb;
    Delay delay;
    MasterGlue glue;
    Limiter limiter;
    OnePoleSmoother master { 1.0f, 1.0f, 1.0f };

    // Mono send sums, the same signal in both channels, so the returns are stereo.
    juce::AudioBuffer<float> reverbBus { 2, 0 };
    juce::AudioBuffer<float> delayBus { 2, 0 };

    // What the reverb was last given; -1 until the first settings arrive.
    float reverbRoomSize = -1.0f;
    float reverbDamping = -1.0f;

    // Gains of the constant-power pan law for the last pan value each strip had.
    struct PanLaw
    {
        float pan = std::numeric_limits<float>::quiet_NaN();
        float left = 0.0f;
        float right = 0.0f;
    };

    std::array<PanLaw, numStrips> panLaws {};

    // Strips whose smoothers were all settled on finite values when last looked at, and whose targets have not
    // moved since.
    std::array<bool, numStrips> steady {};

    StemCapture* stemCapture = nullptr;

    // What each strip on an output of its own has played but not yet let out: lookahead samples per channel,
    // channels 2j and 2j + 1 for strip j, read and overwritten at ownOutputPosition. A strip that comes to an
    // output of its own starts from silence.
    juce::AudioBuffer<float> ownOutputDelay { 2 * numStrips, 0 };
    int ownOutputPosition = 0;
    std::array<bool, numStrips> onOwnOutput {};

    void delayOwnOutputs (const StripOutputs* outputs, int numSamples) noexcept;

    const PanLaw& panLawFor (size_t strip, float pan) noexcept;
    void mixStripSampleBySample (size_t strip, bool audible, const float* track, int length, float* left,
                                 float* right, float* reverbSum, float* delaySum, int numSamples,
                                 float* stemLeft, float* stemRight) noexcept;
    static bool isFinite (const MixerStrip& strip) noexcept;
    static bool isSettled (const MixerStrip& strip) noexcept;
    static bool isSilent (const float* samples, int numSamples) noexcept; // every sample +0 or -0
};

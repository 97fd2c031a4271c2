#include "engine/DrumKit.h"

#include <memory>

#include <algorithm>
#include <initializer_list>

DrumKit::DrumKit()
    : voices { &kick, &snare, &closedHat, &openHat, &clap, &lowTom, &midTom, &highTom,
               &cymbal, &rimshot, &cowbell, &lowConga, &midConga, &highConga, &maracas, &claves }
{
}

void DrumKit::prepare (double sampleRate, int maximumBlockSize)
{
    for (auto* voice : voices)
        voice->prepare (sampleRate, maximumBlockSize);
}

void DrumKit::reset()
{
    for (auto* voice : voices)
        voice->reset();
}

void DrumKit::trigger (DrumInstrument instrument, float level, float tuning, float decay)
{
    const auto index = static_cast<int> (instrument);

    if (index < 0 || index >= numDrumInstruments)
        return;

    // At the default settings every sum below leaves the hit's own value exactly as it was.
    const auto& own = settings[static_cast<size_t> (index)];
    auto& voice = *voices[static_cast<size_t> (index)];
    voice.setTune (tuning + own.tune);
    voice.setDecay (decay + (own.decay - 0.5f));
    voice.setLevel (own.gain);
    voice.setTone (own.tone);
    voice.trigger (level);

    if (instrument == DrumInstrument::ClosedHat)
        openHat.choke();
}

void DrumKit::setVoiceSettings (DrumInstrument instrument, const VoiceSettings& newSettings) noexcept
{
    const auto index = static_cast<int> (instrument);
    if (index >= 0 && index < numDrumInstruments)
        settings[static_cast<size_t> (index)] = newSettings;
}

const DrumKit::VoiceSettings& DrumKit::getVoiceSettings (DrumInstrument instrument) const noexcept
{
    return settings[static_cast<size_t> (std::clamp (static_cast<int> (instrument), 0, numDrumInstruments - 1))];
}

bool DrumKit::isSounding (DrumInstrument instrument) const noexcept
{
    const auto index = static_cast<int> (instrument);
    return index >= 0 && index < numDrumInstruments && voices[static_cast<size_t> (index)]->isActive();
}

namespace
{
// Called on the concrete voice, so the compiler can inline its process() into the loop.
template <typename Voice>
bool renderVoice (Voice& voice, float* out, int numSamples)
{
    // A voice that is not sounding stays silent until its next trigger, which never falls inside a render.
    if (! voice.isActive())
        return false;

    if constexpr (requires { voice.render (out, numSamples); })
        voice.render (out, numSamples);
    else
        for (int i = 0; i < numSamples; ++i)
            out[i] = voice.process();
    return true;
}
} // namespace

void DrumKit::render (float* kickTrack, float* snareTrack, float* hatsTrack, float* clapTrack, float* tomsTrack,
                      float* cymbalTrack, float* percTrack, int numSamples)
{
    using DI = DrumInstrument;
    static_assert (SnareVoice::runLength >= scratchLength, "the snare keeps a whole stretch when run beside others");

    // Voice by voice over short stretches: each voice sees the same samples in the same order as it would sample
    // by sample, and the tracks get the same sums, in the same order, as before.
    for (int start = 0; start < numSamples; start += scratchLength)
    {
        const int n = std::min (scratchLength, numSamples - start);
        std::array<bool, numDrumInstruments> sounding {};

        const auto renderInto = [&] (DI instrument, auto& voice)
        {
            auto& out = scratch[static_cast<size_t> (instrument)];
            sounding[static_cast<size_t> (instrument)] = renderVoice (voice, out.data(), n);
        };

        renderInto (DI::Kick, kick);

        // The snare, each hat and the clap wait on their own filter from one sample to the next. When more than one
        // sounds they share a loop, so those waits overlap instead of adding up; each voice still takes its samples
        // in its own order.
        const bool snareSounds = snare.isActive(), closedSounds = closedHat.isActive(),
                   openSounds = openHat.isActive(), clapSounds = clap.isActive();
        if ((snareSounds ? 1 : 0) + (closedSounds ? 1 : 0) + (openSounds ? 1 : 0) + (clapSounds ? 1 : 0) >= 2)
        {
            auto* closedOut = scratch[static_cast<size_t> (DI::ClosedHat)].data();
            auto* openOut = scratch[static_cast<size_t> (DI::OpenHat)].data();
            auto* clapOut = scratch[static_cast<size_t> (DI::Clap)].data();
            for (int i = 0; i < n; ++i)
            {
                // A voice that was silent from the start steps nothing and writes only zeros, which are never read.
                snare.step();
                closedOut[i] = closedHat.process();
                openOut[i] = openHat.process();
                clapOut[i] = clap.process();
            }
            if (snareSounds)
                snare.finish (scratch[static_cast<size_t> (DI::Snare)].data(), n);
            sounding[static_cast<size_t> (DI::Snare)] = snareSounds;
            sounding[static_cast<size_t> (DI::ClosedHat)] = closedSounds;
            sounding[static_cast<size_t> (DI::OpenHat)] = openSounds;
            sounding[static_cast<size_t> (DI::Clap)] = clapSounds;
        }
        else
        {
            renderInto (DI::Snare, snare);
            renderInto (DI::ClosedHat, closedHat);
            renderInto (DI::OpenHat, openHat);
            renderInto (DI::Clap, clap);
        }

        renderInto (DI::LowTom, lowTom);
        renderInto (DI::MidTom, midTom);
        renderInto (DI::HighTom, highTom);
        renderInto (DI::Cymbal, cymbal);
        renderInto (DI::Rimshot, rimshot);
        renderInto (DI::Cowbell, cowbell);
        renderInto (DI::LowConga, lowConga);
        renderInto (DI::MidConga, midConga);
        renderInto (DI::HighConga, highConga);
        renderInto (DI::Maracas, maracas);
        renderInto (DI::Claves, claves);

        // A silent voice gives +0 on every sample. A track none of whose voices sound would only get +0 added,
        // which changes nothing the mixer can hear, so it is left alone; otherwise the silent ones count as zeros.
        const auto of = [&] (DI instrument) -> const float*
        {
            auto& out = scratch[static_cast<size_t> (instrument)];
            if (! sounding[static_cast<size_t> (instrument)])
                std::fill_n (out.data(), n, 0.0f);
            return out.data();
        };
        const auto anyOf = [&sounding] (std::initializer_list<DI> instruments)
        {
            return std::any_of (instruments.begin(), instruments.end(),
                                [&sounding] (DI i) { return sounding[static_cast<size_t> (i)]; });
        };

        if (anyOf ({ DI::Kick }))
            addInto (kickTrack + start, n, of (DI::Kick));
        if (anyOf ({ DI::Snare }))
            addInto (snareTrack + start, n, of (DI::Snare));
        if (anyOf ({ DI::OpenHat, DI::ClosedHat }))
            addInto (hatsTrack + start, n, of (DI::OpenHat), of (DI::ClosedHat));
        if (anyOf ({ DI::Clap }))
            addInto (clapTrack + start, n, of (DI::Clap));
        if (anyOf ({ DI::MidTom, DI::LowTom, DI::HighTom, DI::LowConga, DI::MidConga, DI::HighConga }))
            addInto (tomsTrack + start, n, of (DI::MidTom), of (DI::LowTom), of (DI::HighTom), of (DI::LowConga),
                     of (DI::MidConga), of (DI::HighConga));
        if (anyOf ({ DI::Cymbal }))
            addInto (cymbalTrack + start, n, of (DI::Cymbal));
        if (anyOf ({ DI::Rimshot, DI::Cowbell, DI::Maracas, DI::Claves }))
            addInto (percTrack + start, n, of (DI::Rimshot), of (DI::Cowbell), of (DI::Maracas), of (DI::Claves));
    }
}

void DrumKit::warmUp (float* kickTrack, float* snareTrack, float* hatsTrack, float* clapTrack, float* tomsTrack,
                      float* cymbalTrack, float* percTrack, int numSamples)
{
    using Copies = decltype (std::apply ([] (auto&... voice) { return std::tuple (voice...); }, allVoices()));
    const auto saved = std::make_unique<Copies> (allVoices());

    for (int instrument = 0; instrument < numDrumInstruments; ++instrument)
        trigger (static_cast<DrumInstrument> (instrument), 1.0f, 0.0f, 0.5f);
    render (kickTrack, snareTrack, hatsTrack, clapTrack, tomsTrack, cymbalTrack, percTrack, numSamples);

    allVoices() = *saved;
}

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
    static_assert (SnareVoice::runLength >= scratchLength && HiHatVoice::stretchLength >= scratchLength
                       && ClapVoice::stretchLength >= scratchLength && CymbalVoice::stretchLength >= scratchLength
                       && ResonatorLanes::maxLength >= scratchLength,
                   "the voices keep a whole stretch when their resonators run side by side");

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

        // The snare, the hats, the clap and the cymbal each wait on their own resonators from one sample to the
        // next. Their resonators run side by side in SSE lanes over the stretch instead, each voice working out its
        // resonators' input before and its own samples after; each voice still takes its samples in its own order.
        const bool snareSounds = snare.isActive(), closedSounds = closedHat.isActive(),
                   openSounds = openHat.isActive(), clapSounds = clap.isActive(), cymbalSounds = cymbal.isActive();
        if (snareSounds || closedSounds || openSounds || clapSounds || cymbalSounds)
        {
            std::array<BandPassResonator*, ResonatorLanes::lanes> resonators {};
            std::array<int, ResonatorLanes::lanes> counts {};
            float* in = laneInput[0].data();
            constexpr std::ptrdiff_t stride = ResonatorLanes::lanes;

            const auto begin = [&] (bool sounds, size_t lane, auto& voice)
            {
                if (sounds)
                {
                    resonators[lane] = &voice.filter();
                    counts[lane] = voice.beginStretch (in + lane, stride, n);
                }
            };
            begin (snareSounds, 0, snare);
            begin (closedSounds, 1, closedHat);
            begin (openSounds, 2, openHat);
            begin (clapSounds, 3, clap);
            if (cymbalSounds)
            {
                resonators[4] = &cymbal.brightFilter();
                resonators[5] = &cymbal.midFilter();
                counts[4] = counts[5] = cymbal.beginStretch (in + 4, stride, n);
            }

            // A lane runs on past its own count to the longest one, on inputs that need only be finite.
            int longest = 0;
            for (const auto count : counts)
                longest = std::max (longest, count);
            for (size_t lane = 0; lane < counts.size(); ++lane)
                for (int k = counts[lane]; k < longest; ++k)
                    laneInput[(size_t) k][lane] = 0.0f;

            ResonatorLanes::run (resonators, counts, laneInput.data(), laneOutput.data());

            const float* out = laneOutput[0].data();
            if (snareSounds)
                snare.endStretch (out + 0, stride, scratch[static_cast<size_t> (DI::Snare)].data(), n);
            if (closedSounds)
                closedHat.endStretch (out + 1, stride, counts[1], scratch[static_cast<size_t> (DI::ClosedHat)].data(), n);
            if (openSounds)
                openHat.endStretch (out + 2, stride, counts[2], scratch[static_cast<size_t> (DI::OpenHat)].data(), n);
            if (clapSounds)
                clap.endStretch (out + 3, stride, counts[3], scratch[static_cast<size_t> (DI::Clap)].data(), n);
            if (cymbalSounds)
                cymbal.endStretch (out + 4, out + 5, stride, counts[4], scratch[static_cast<size_t> (DI::Cymbal)].data(), n);
        }
        sounding[static_cast<size_t> (DI::Snare)] = snareSounds;
        sounding[static_cast<size_t> (DI::ClosedHat)] = closedSounds;
        sounding[static_cast<size_t> (DI::OpenHat)] = openSounds;
        sounding[static_cast<size_t> (DI::Clap)] = clapSounds;
        sounding[static_cast<size_t> (DI::Cymbal)] = cymbalSounds;

        renderInto (DI::LowTom, lowTom);
        renderInto (DI::MidTom, midTom);
        renderInto (DI::HighTom, highTom);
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

#include "DrumKit.h"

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

    auto& voice = *voices[static_cast<size_t> (index)];
    voice.setTune (tuning);
    voice.setDecay (decay);
    voice.trigger (level);

    if (instrument == DrumInstrument::ClosedHat)
        openHat.choke();
}

void DrumKit::render (float* kickTrack, float* snareTrack, float* hatsTrack, float* clapTrack, float* tomsTrack,
                      float* cymbalTrack, float* percTrack, int numSamples)
{
    std::array<float, numDrumInstruments> out;

    for (int i = 0; i < numSamples; ++i)
    {
        // Every voice runs every sample, sounding or not.
        for (size_t v = 0; v < voices.size(); ++v)
            out[v] = voices[v]->process();

        const auto of = [&out] (DrumInstrument instrument) { return out[static_cast<size_t> (instrument)]; };
        using DI = DrumInstrument;

        kickTrack[i] += of (DI::Kick);
        snareTrack[i] += of (DI::Snare);
        hatsTrack[i] += of (DI::OpenHat) + of (DI::ClosedHat);
        clapTrack[i] += of (DI::Clap);
        tomsTrack[i] += of (DI::MidTom) + of (DI::LowTom) + of (DI::HighTom)
                        + of (DI::LowConga) + of (DI::MidConga) + of (DI::HighConga);
        cymbalTrack[i] += of (DI::Cymbal);
        percTrack[i] += of (DI::Rimshot) + of (DI::Cowbell) + of (DI::Maracas) + of (DI::Claves);
    }
}

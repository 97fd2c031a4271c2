#pragma once

#include "dsp/ClapVoice.h"
#include "dsp/ClavesVoice.h"
#include "dsp/CongaVoice.h"
#include "dsp/CowbellVoice.h"
#include "dsp/CymbalVoice.h"
#include "dsp/HiHatVoice.h"
#include "dsp/KickVoice.h"
#include "dsp/MaracasVoice.h"
#include "dsp/ResonatorLanes.h"
#include "dsp/RimshotVoice.h"
#include "dsp/SnareVoice.h"
#include "dsp/TomVoice.h"
#include "engine/DrumInstrument.h"

#include <array>
#include <tuple>

// The sixteen drum voices, one per instrument, and their routing into mixer strips 2 to 8.
class DrumKit
{
public:
    DrumKit();

    // The voice table points into this object.
    DrumKit (const DrumKit&) = delete;
    DrumKit& operator= (const DrumKit&) = delete;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    // A voice's own sound, which every hit of it starts from. The defaults are the voices' basic sound.
    struct VoiceSettings
    {
        float tune = 0.0f;  // semitones, added to the hit's tuning
        float decay = 0.5f; // 0..1; the hit's decay moves by its distance from 0.5
        float gain = 1.0f;  // factor on the hit's level
        float tone = 0.5f;  // 0..1
    };

    // Audio thread, between renders; applies from the voice's next hit on, so a silent voice costs nothing.
    void setVoiceSettings (DrumInstrument instrument, const VoiceSettings& settings) noexcept;
    const VoiceSettings& getVoiceSettings (DrumInstrument instrument) const noexcept;

    // Whether the instrument's voice is playing a hit; false for a value outside the kit.
    bool isSounding (DrumInstrument instrument) const noexcept;

    // Plays one instrument; values outside the sixteen instruments are ignored. A closed hat chokes the open one.
    void trigger (DrumInstrument instrument, float level, float tuning, float decay);

    // Plays every instrument once into the tracks (as render does), then puts every voice back exactly as it was, its
    // noise included: the next block finds the voices' memory warm and plays what it would have played anyway.
    void warmUp (float* kickTrack, float* snareTrack, float* hatsTrack, float* clapTrack, float* tomsTrack,
                 float* cymbalTrack, float* percTrack, int numSamples);

    // Adds numSamples of every voice into the tracks of strips 2 (KICK) to 8 (PERC).
    void render (float* kickTrack, float* snareTrack, float* hatsTrack, float* clapTrack, float* tomsTrack,
                 float* cymbalTrack, float* percTrack, int numSamples);

private:
    KickVoice kick;
    SnareVoice snare;
    HiHatVoice closedHat { false };
    HiHatVoice openHat { true };
    ClapVoice clap;
    TomVoice lowTom { 80.0f };
    TomVoice midTom { 120.0f };
    TomVoice highTom { 160.0f };
    CymbalVoice cymbal;
    RimshotVoice rimshot;
    CowbellVoice cowbell;
    CongaVoice lowConga { 170.0f };
    CongaVoice midConga { 250.0f };
    CongaVoice highConga { 370.0f };
    MaracasVoice maracas;
    ClavesVoice claves;

    auto allVoices() noexcept
    {
        return std::tie (kick, snare, closedHat, openHat, clap, lowTom, midTom, highTom, cymbal, rimshot, cowbell,
                         lowConga, midConga, highConga, maracas, claves);
    }

    // Indexed by DrumInstrument.
    std::array<DrumVoice*, numDrumInstruments> voices;
    std::array<VoiceSettings, numDrumInstruments> settings {};

    // Each voice's output over a stretch of a render, indexed by DrumInstrument.
    static constexpr int scratchLength = 128;
    std::array<std::array<float, scratchLength>, numDrumInstruments> scratch;
    // The resonators' inputs and outputs over a stretch, one lane per resonator.
    std::array<ResonatorLanes::Frame, scratchLength> laneInput {}, laneOutput {};

    // track[i] += first[i] + rest[i]..., summed left to right as one expression per sample.
    template <typename... Outputs>
    static void addInto (float* track, int numSamples, const float* first, Outputs... rest) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            track[i] += (first[i] + ... + rest[i]);
    }
};

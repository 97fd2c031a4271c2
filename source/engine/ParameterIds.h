/*
 * Holds the fixed id text of every parameter. There are named constants for the synth, sequencer,
 * effect and master controls, then tables for the eight mixer strips and the sixteen drum voices.
 * ParameterReferences takes each id from here when it builds a parameter, reading the tables by
 * strip or voice index, so an entry's position decides which strip or voice it names.
 */
#pragma once

#include <array>

// Every parameter id of the instrument. Hosts automate by them and the state document stores them, so they never
// change; nothing outside this header and the layout spells one out.
namespace ParameterIds
{
// Each named id below is passed to exactly one addFloat or addChoice call in the
// ParameterReferences constructor, which gives it its range, default and unit.
inline constexpr auto oscWaveform = "osc_waveform";
inline constexpr auto oscTune = "osc_tune";
inline constexpr auto oscPulseWidth = "osc_pulsewidth";
inline constexpr auto filterCutoff = "filter_cutoff";
inline constexpr auto filterResonance = "filter_resonance";
inline constexpr auto filterEnvMod = "filter_envmod";
inline constexpr auto filterDrive = "filter_drive";
inline constexpr auto envAttack = "env_attack";
inline constexpr auto envDecay = "env_decay";
inline constexpr auto envSustain = "env_sustain";
inline constexpr auto envRelease = "env_release";
inline constexpr auto accentLevel = "accent_level";
inline constexpr auto slideTime = "slide_time";
inline constexpr auto synthDist = "synth_dist";
inline constexpr auto bpm = "bpm";
inline constexpr auto swing = "swing";
inline constexpr auto reverbSize = "reverb_size";
inline constexpr auto reverbDamp = "reverb_damp";
inline constexpr auto delayTime = "delay_time";
inline constexpr auto delayFeedback = "delay_feedback";
// In the layout this comes after the eight strips' parameters, not with the controls above it.
inline constexpr auto masterVolume = "master_volume";

// The six parameters of one mixer strip.
struct Strip
{
    // Each entry spells "ch<n>_<suffix>", the same text stripParameterId builds, so
    // stripParameterId (3, "rev") and strips[2].reverbSend name one parameter.
    const char* volume;
    const char* pan;
    // mute and solo become on/off parameters that start off; the other four are float ranges.
    const char* mute;
    const char* solo;
    const char* reverbSend;
    const char* delaySend;
};

// Strip n (1..8) is index n - 1.
inline constexpr std::array<Strip, 8> strips { {
    { "ch1_vol", "ch1_pan", "ch1_mute", "ch1_solo", "ch1_rev", "ch1_dly" },
    { "ch2_vol", "ch2_pan", "ch2_mute", "ch2_solo", "ch2_rev", "ch2_dly" },
    { "ch3_vol", "ch3_pan", "ch3_mute", "ch3_solo", "ch3_rev", "ch3_dly" },
    { "ch4_vol", "ch4_pan", "ch4_mute", "ch4_solo", "ch4_rev", "ch4_dly" },
    { "ch5_vol", "ch5_pan", "ch5_mute", "ch5_solo", "ch5_rev", "ch5_dly" },
    { "ch6_vol", "ch6_pan", "ch6_mute", "ch6_solo", "ch6_rev", "ch6_dly" },
    { "ch7_vol", "ch7_pan", "ch7_mute", "ch7_solo", "ch7_rev", "ch7_dly" },
    { "ch8_vol", "ch8_pan", "ch8_mute", "ch8_solo", "ch8_rev", "ch8_dly" },
} };

// The sound controls of one drum voice; a voice without a tone control of its own has none.
struct DrumVoice
{
    // tune, decay and level are set for all sixteen voices, and each is made with version hint 2.
    const char* tune;
    const char* decay;
    const char* level;
    // Null for a voice with no tone control; addDrumVoice then makes no tone parameter and stores
    // a null pointer instead.
    const char* tone;
};

// In kit order (DrumInstrument), after every parameter above.
inline constexpr std::array<DrumVoice, 16> drumVoices { {
    { "drum_kick_tune", "drum_kick_decay", "drum_kick_level", "drum_kick_tone" },
    { "drum_snare_tune", "drum_snare_decay", "drum_snare_level", "drum_snare_tone" },
    { "drum_closedhat_tune", "drum_closedhat_decay", "drum_closedhat_level", "drum_closedhat_tone" },
    { "drum_openhat_tune", "drum_openhat_decay", "drum_openhat_level", "drum_openhat_tone" },
    { "drum_clap_tune", "drum_clap_decay", "drum_clap_level", "drum_clap_tone" },
    { "drum_lowtom_tune", "drum_lowtom_decay", "drum_lowtom_level", "drum_lowtom_tone" },
    { "drum_midtom_tune", "drum_midtom_decay", "drum_midtom_level", "drum_midtom_tone" },
    { "drum_hightom_tune", "drum_hightom_decay", "drum_hightom_level", "drum_hightom_tone" },
    { "drum_cymbal_tune", "drum_cymbal_decay", "drum_cymbal_level", "drum_cymbal_tone" },
    { "drum_rimshot_tune", "drum_rimshot_decay", "drum_rimshot_level", "drum_rimshot_tone" },
    { "drum_cowbell_tune", "drum_cowbell_decay", "drum_cowbell_level", "drum_cowbell_tone" },
    { "drum_lowconga_tune", "drum_lowconga_decay", "drum_lowconga_level", "drum_lowconga_tone" },
    { "drum_midconga_tune", "drum_midconga_decay", "drum_midconga_level", "drum_midconga_tone" },
    { "drum_highconga_tune", "drum_highconga_decay", "drum_highconga_level", "drum_highconga_tone" },
    { "drum_maracas_tune", "drum_maracas_decay", "drum_maracas_level", nullptr },
    { "drum_claves_tune", "drum_claves_decay", "drum_claves_level", nullptr },
} };
} // namespace ParameterIds

#pragma once

#include <array>

// Every parameter id of the instrument. Hosts automate by them and the state document stores them, so they never
// change; nothing outside this header and the layout spells one out.
namespace ParameterIds
{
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
inline constexpr auto masterVolume = "master_volume";

// The six parameters of one mixer strip.
struct Strip
{
    const char* volume;
    const char* pan;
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
} // namespace ParameterIds

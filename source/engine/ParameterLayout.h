#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Strip names in mixer order; strip n (1..8) is index n - 1.
inline constexpr std::array<const char*, 8> stripNames { "SYNTH", "KICK",  "SNARE",  "HATS",
                                                         "CLAP",  "TOMS",  "CYMBAL", "PERC" };

inline constexpr int numParameters = 69;

// Id of a strip parameter, e.g. stripParameterId (3, "rev") == "ch3_rev".
juce::String stripParameterId (int stripNumber, const char* suffix);

// Delay lengths in quarter notes, indexed by the "delay_time" choice.
inline constexpr std::array<double, 6> delayTimeQuarterNotes { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0 };

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

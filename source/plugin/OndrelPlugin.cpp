/*
 * Builds the processor with its outputs chosen by how JUCE loaded it, and gives every host and the
 * standalone window the Ondrel editor.
 */
#include "plugin/OndrelPlugin.h"

#include "ui/OndrelEditor.h"

namespace
{
OndrelProcessor::Outputs outputsOfFormat (juce::AudioProcessor::WrapperType format)
{
    // Only VST3 and LV2 get the strips' outputs and MIDI out; standalone and other wrappers get
    // mainOnly.
    const auto isPlugin = format == juce::AudioProcessor::wrapperType_VST3 || format == juce::AudioProcessor::wrapperType_LV2;
    return isPlugin ? OndrelProcessor::Outputs::withStripsAndMidi : OndrelProcessor::Outputs::mainOnly;
}
} // namespace

OndrelPlugin::OndrelPlugin() : OndrelProcessor (outputsOfFormat (juce::PluginHostType::getPluginLoadedAs())) {}

juce::AudioProcessorEditor* OndrelPlugin::createEditor() { return new OndrelEditor (*this); }

bool OndrelPlugin::hasEditor() const { return true; }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new OndrelPlugin(); }

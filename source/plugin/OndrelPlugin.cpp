#include "plugin/OndrelPlugin.h"

#include "ui/OndrelEditor.h"

juce::AudioProcessorEditor* OndrelPlugin::createEditor() { return new OndrelEditor (*this); }

bool OndrelPlugin::hasEditor() const { return true; }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new OndrelPlugin(); }

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The instrument's own state document inside the blob a host keeps for it. A JUCE VST3 host keeps an XML blob whose
// "IComponent" element holds the plug-in's component state in base 64: the instrument's XML blob followed by JUCE's
// private data. A JUCE LV2 host keeps a Turtle preset whose "StateString" literal holds the instrument's XML blob in
// base 64. Reading lets a test look at what a project file really carries; rewriting lets it hand the plug-in
// content (patterns) that a host has no other way to set.
namespace HostStateBlobs
{
std::unique_ptr<juce::XmlElement> readDocument (const juce::String& format, const juce::MemoryBlock& hostState);

// The host blob with the document replaced by what edit makes of it; empty when the document cannot be found.
juce::MemoryBlock rewriteDocument (const juce::String& format, const juce::MemoryBlock& hostState,
                                   const std::function<void (juce::XmlElement&)>& edit);
} // namespace HostStateBlobs

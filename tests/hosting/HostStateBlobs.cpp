/*
 * Finds the instrument's XML blob inside a host's saved state, either to read it or to replace it.
 * findCarrier locates the base-64 text that holds the blob and pairs it with a closure that
 * rebuilds the host state around new text. readDocument decodes that text and parses only the
 * blob. rewriteDocument also parses it, lets the caller edit the tree, then re-encodes it with the
 * wrapper's trailing bytes kept. It hands the result to the closure. Each step returns an empty
 * result when its input cannot be found or parsed.
 */
#include "HostStateBlobs.h"

namespace
{
const juce::String lv2StateKey = "StateString> \"";

// Length of the instrument's XML blob at the start of data: magic, length, text, terminating zero.
size_t xmlBlobSize (const juce::MemoryBlock& data)
{
    // Fewer than 9 bytes cannot hold the 4-byte magic, the 4-byte length and any text.
    if (data.getSize() < 9)
        return 0;

    const auto textLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data.getData(), 4));
    // Clamped to the data, so a stated length of 100 in 50 bytes gives 50 rather than reaching
    // past the end.
    return juce::jmin (data.getSize(), (size_t) textLength + 9);
}

// The base-64 text holding the instrument's blob, and a way to put a new one in its place.
struct Carrier
{
    juce::String base64;
    std::function<juce::MemoryBlock (const juce::String&)> replace;
};

Carrier findCarrier (const juce::String& format, const juce::MemoryBlock& hostState)
{
    if (format == "VST3")
    {
        // Shared so the replace closure keeps the whole tree alive while it holds a pointer into
        // it.
        std::shared_ptr<juce::XmlElement> outer (
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()));
        auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            return {};

        // Each call swaps the element's text and serialises the same outer tree again.
        return { component->getAllSubText().trim(), [outer, component] (const juce::String& text) {
                    component->deleteAllTextElements();
                    component->addTextElement (text);
                    juce::MemoryBlock result;
                    juce::AudioProcessor::copyXmlToBinary (*outer, result);
                    return result;
                } };
    }

    // Any format other than "VST3" is searched as Turtle text.
    const auto turtle = hostState.toString();
    const int start = turtle.indexOf (lv2StateKey);
    if (start < 0)
        return {};

    const int from = start + lv2StateKey.length();
    const int to = turtle.indexOfChar (from, '"');
    return { turtle.substring (from, to), [turtle, from, to] (const juce::String& text) {
                // Text before the literal's opening quote and from its closing quote on is kept
                // around the new text.
                const auto replaced = turtle.substring (0, from) + text + turtle.substring (to);
                return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
            } };
}
} // namespace

namespace HostStateBlobs
{
std::unique_ptr<juce::XmlElement> readDocument (const juce::String& format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock data;
    if (! data.fromBase64Encoding (findCarrier (format, hostState).base64))
        return {};

    // The length is cut to the blob, so the wrapper's data after it is not parsed as XML.
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) xmlBlobSize (data));
}

juce::MemoryBlock rewriteDocument (const juce::String& format, const juce::MemoryBlock& hostState,
                                   const std::function<void (juce::XmlElement&)>& edit)
{
    const auto carrier = findCarrier (format, hostState);
    juce::MemoryBlock data;
    // replace is empty when no carrier was found.
    if (carrier.replace == nullptr || ! data.fromBase64Encoding (carrier.base64))
        return {};

    const auto blobSize = xmlBlobSize (data);
    auto document = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) blobSize);
    if (document == nullptr)
        return {};

    edit (*document);

    // The new blob, then whatever the wrapper kept after the old one.
    juce::MemoryBlock rewritten;
    juce::AudioProcessor::copyXmlToBinary (*document, rewritten);
    // The bytes that followed the old blob are appended after the new one, so the wrapper's own
    // data survives.
    rewritten.append (juce::addBytesToPointer (data.getData(), blobSize), data.getSize() - blobSize);
    return carrier.replace (rewritten.toBase64Encoding());
}
} // namespace HostStateBlobs

#include "engine/StateDocument.h"

#include "engine/OndrelVersion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

namespace
{
using Doc = StateDocument;

template <typename Values, typename ToText>
juce::String joined (const Values& values, ToText toText)
{
    juce::StringArray texts;
    for (const auto& value : values)
        texts.add (toText (value));
    return texts.joinIntoString (" ");
}

juce::String flag (bool on) { return on ? "1" : "0"; }

// Three decimals, so a document stays readable and round-trips to the nearest thousandth.
juce::String threeDecimals (float value) { return juce::String (value, 3); }

// Every single space separates two entries, so "1  2" has an empty middle entry and "" has none.
juce::StringArray entries (const juce::ValueTree& node, const juce::Identifier& property)
{
    return juce::StringArray::fromTokens (node.getProperty (property).toString(), " ", "");
}

// Sign and digits; anything else reads as 0. Read wide so a huge number clamps instead of wrapping.
int integer (const juce::String& text, int low, int high)
{
    return (int) std::clamp<juce::int64> (text.getLargeIntValue(), low, high);
}

int integer (const juce::ValueTree& node, const juce::Identifier& property, int absent, int low, int high)
{
    if (! node.hasProperty (property))
        return absent;
    return integer (node.getProperty (property).toString(), low, high);
}

// "nan" parses, but has no place in the instrument: it reads as 0 like any other malformed number.
float clampedNumber (double value, float low, float high)
{
    return std::clamp (std::isnan (value) ? 0.0f : (float) std::clamp (value, (double) low, (double) high), low, high);
}

float number (const juce::String& text, float low, float high) { return clampedNumber (text.getDoubleValue(), low, high); }

bool synthPatternHasGate (const SynthPattern& pattern)
{
    return std::any_of (pattern.steps.begin(), pattern.steps.end(), [] (const SynthStep& s) { return s.gate.load(); });
}

bool drumPatternHasHit (const DrumPattern& pattern)
{
    for (const auto& row : pattern.steps)
        for (const auto& step : row)
            if (step.active)
                return true;
    return false;
}

juce::ValueTree synthToTree (const SynthPattern& pattern, int number)
{
    const auto& steps = pattern.steps;
    juce::ValueTree node (Doc::synthType);
    node.setProperty (Doc::index, number, nullptr);
    node.setProperty (Doc::length, pattern.length.load(), nullptr);
    node.setProperty (Doc::transpose, pattern.transpose.load(), nullptr);
    node.setProperty (Doc::notes, joined (steps, [] (const SynthStep& s) { return juce::String (s.note.load()); }), nullptr);
    node.setProperty (Doc::gates, joined (steps, [] (const SynthStep& s) { return flag (s.gate); }), nullptr);
    node.setProperty (Doc::accents, joined (steps, [] (const SynthStep& s) { return flag (s.accent); }), nullptr);
    node.setProperty (Doc::slides, joined (steps, [] (const SynthStep& s) { return flag (s.slide); }), nullptr);
    return node;
}

juce::ValueTree drumToTree (const DrumPattern& pattern, int number)
{
    juce::ValueTree node (Doc::drumType);
    node.setProperty (Doc::index, number, nullptr);
    node.setProperty (Doc::length, pattern.length.load(), nullptr);

    for (int row = 0; row < DrumPattern::numRows; ++row)
    {
        const auto& steps = pattern.steps[(size_t) row];
        juce::ValueTree track (Doc::trackType);
        track.setProperty (Doc::index, row, nullptr);
        track.setProperty (Doc::active, joined (steps, [] (const DrumStep& s) { return flag (s.active); }), nullptr);
        track.setProperty (Doc::level, joined (steps, [] (const DrumStep& s) { return threeDecimals (s.level); }), nullptr);
        track.setProperty (Doc::tuning, joined (steps, [] (const DrumStep& s) { return threeDecimals (s.tuning); }), nullptr);
        track.setProperty (Doc::decay, joined (steps, [] (const DrumStep& s) { return threeDecimals (s.decay); }), nullptr);

        // Written only where used, so a document that uses neither reads exactly as before.
        if (rowHasOtherVoice (row) && pattern.playsOtherVoice (row))
            track.setProperty (Doc::voice, (int) otherVoiceOfRow (row), nullptr);
        if (std::any_of (steps.begin(), steps.end(), [] (const DrumStep& s) { return s.ratchet != 1; }))
            track.setProperty (Doc::ratchets, joined (steps, [] (const DrumStep& s) { return juce::String (s.ratchet.load()); }), nullptr);

        node.appendChild (track, nullptr);
    }

    return node;
}

// Calls apply (step, text) for each of the pattern's steps that the list has an entry for; entries past the pattern's
// last step are ignored.
template <typename Steps, typename Apply>
void forEachEntry (const juce::ValueTree& node, const juce::Identifier& property, Steps& steps, Apply apply)
{
    const auto texts = entries (node, property);
    for (size_t s = 0; s < std::min ((size_t) texts.size(), steps.size()); ++s)
        apply (steps[s], texts[(int) s]);
}

void synthFromTree (const juce::ValueTree& node, SynthPattern& pattern)
{
    auto& steps = pattern.steps;
    pattern.length = integer (node, Doc::length, 16, 1, SynthPattern::numSteps);
    pattern.transpose = integer (node, Doc::transpose, 0, -24, 24);
    forEachEntry (node, Doc::notes, steps, [] (SynthStep& s, const juce::String& t) { s.note = integer (t, 0, 127); });
    forEachEntry (node, Doc::gates, steps, [] (SynthStep& s, const juce::String& t) { s.gate = t.getLargeIntValue() != 0; });
    forEachEntry (node, Doc::accents, steps, [] (SynthStep& s, const juce::String& t) { s.accent = t.getLargeIntValue() != 0; });
    forEachEntry (node, Doc::slides, steps, [] (SynthStep& s, const juce::String& t) { s.slide = t.getLargeIntValue() != 0; });
}

void drumFromTree (const juce::ValueTree& node, DrumPattern& pattern)
{
    pattern.length = integer (node, Doc::length, 16, 1, DrumPattern::numSteps);

    for (const auto& track : node)
    {
        if (! track.hasType (Doc::trackType))
            continue;

        const auto row = track.hasProperty (Doc::index) ? track.getProperty (Doc::index).toString().getLargeIntValue() : -1;
        if (row < 0 || row >= DrumPattern::numRows)
            continue;

        auto& steps = pattern.steps[(size_t) row];
        forEachEntry (track, Doc::active, steps, [] (DrumStep& s, const juce::String& t) { s.active = t.getLargeIntValue() != 0; });
        forEachEntry (track, Doc::level, steps, [] (DrumStep& s, const juce::String& t) { s.level = number (t, 0.0f, 1.0f); });
        forEachEntry (track, Doc::tuning, steps, [] (DrumStep& s, const juce::String& t) { s.tuning = number (t, -24.0f, 24.0f); });
        forEachEntry (track, Doc::decay, steps, [] (DrumStep& s, const juce::String& t) { s.decay = number (t, 0.0f, 1.0f); });
        forEachEntry (track, Doc::ratchets, steps,
                      [] (DrumStep& s, const juce::String& t) { s.ratchet = integer (t, 1, DrumStep::maxRatchet); });

        // Only the row's own other voice counts; any other number leaves the row on its own voice.
        const auto voice = integer (track, Doc::voice, (int) row, 0, numDrumInstruments - 1);
        pattern.setPlaysOtherVoice ((int) row, rowHasOtherVoice ((int) row) && voice == (int) otherVoiceOfRow ((int) row));
    }
}
} // namespace

namespace
{
// A document of ours nests four elements deep; the framework's parser descends one call per element and runs out of
// stack somewhere past tens of thousands.
constexpr int maxNesting = 256;

// How deep the elements from here on nest, as the parser will see it: comments and character data hold no tags, and
// a quoted attribute value may hold a '>'.
int nestingDepth (const char* p, const char* end)
{
    const auto at = [&] (const char* text)
    {
        const auto length = (std::ptrdiff_t) std::strlen (text);
        return end - p >= length && std::equal (text, text + length, p);
    };
    const auto past = [&] (const char* text)
    {
        const auto* found = std::search (p, end, text, text + std::strlen (text));
        return found == end ? end : found + std::strlen (text);
    };

    int depth = 0, deepest = 0;
    while ((p = std::find (p, end, '<')) != end)
    {
        if (at ("<!--"))
            p = past ("-->");
        else if (at ("<![CDATA["))
            p = past ("]]>");
        else if (at ("</"))
        {
            --depth;
            p += 2;
        }
        else if (at ("<!") || at ("<?"))
        {
            p += 2;
        }
        else
        {
            // An opening tag, up to its '>'; it opens a level unless it closes itself with "/>".
            char quote = 0;
            auto* q = p + 1;
            for (; q != end; ++q)
            {
                if (quote != 0)
                    quote = *q == quote ? 0 : quote;
                else if (*q == '"' || *q == '\'')
                    quote = *q;
                else if (*q == '>')
                    break;
            }

            if (q == end || q[-1] != '/')
                deepest = std::max (deepest, ++depth);
            p = q;
        }
    }
    return deepest;
}
} // namespace

bool isParsableDocumentText (const char* utf8, int numBytes)
{
    if (utf8 == nullptr || numBytes <= 0)
        return true;

    if (! juce::CharPointer_UTF8::isValidString (utf8, numBytes))
        return false;

    // The first element starts at the first '<' that opens neither a declaration, an instruction nor a comment.
    const auto* end = std::find (utf8, utf8 + numBytes, '\0');
    const auto* element = utf8;
    for (;; ++element)
    {
        element = std::find (element, end, '<');
        if (element == end || element + 1 == end || (element[1] != '?' && element[1] != '!'))
            break;
    }

    const char instruction[] = "<?";
    return std::search (element, end, instruction, instruction + 2) == end && nestingDepth (element, end) <= maxNesting;
}

juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml)
{
    if (xml.isTextElement())
        return {};

    const std::function<void (juce::XmlElement&)> dropText = [&dropText] (juce::XmlElement& element)
    {
        element.deleteAllTextElements();
        for (auto* child : element.getChildIterator())
            dropText (*child);
    };

    // The framework's parser keeps every copy of a repeated attribute. Readers see the first; a later copy would be
    // the one the next save writes, so only the first stays.
    const std::function<void (juce::ValueTree&)> keepFirstOfRepeats = [&keepFirstOfRepeats] (juce::ValueTree& node)
    {
        std::set<juce::String> seen, repeated;
        for (int i = 0; i < node.getNumProperties(); ++i)
            if (const auto name = node.getPropertyName (i).toString(); ! seen.insert (name).second)
                repeated.insert (name);

        for (const auto& name : repeated)
        {
            const juce::Identifier id (name);
            const auto first = node.getProperty (id);
            while (node.hasProperty (id))
                node.removeProperty (id, nullptr);
            node.setProperty (id, first, nullptr);
        }

        for (auto child : node)
            keepFirstOfRepeats (child);
    };

    juce::XmlElement copy (xml);
    dropText (copy);
    auto tree = juce::ValueTree::fromXml (copy);
    keepFirstOfRepeats (tree);
    return tree;
}

juce::ValueTree stateTreeFromData (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto size = (int) numBytes;

    // The framework's blob: a tag, the text's length and the text, read up to the blob's end.
    constexpr juce::uint32 blobTag = 0x21324356;
    if (size >= 8 && juce::ByteOrder::littleEndianInt (bytes) == blobTag)
    {
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (! isParsableDocumentText (bytes + 8, juce::jmin (size - 8, length)))
            return {};

        const auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
        return xml != nullptr ? stateTreeFromXml (*xml) : juce::ValueTree();
    }

    // Text that is neither UTF-8 nor UTF-16 with its byte-order mark cannot be a document, and the framework's
    // parser, which reads UTF-8 byte by byte, could step past the end of it.
    const auto wide = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)
                                    || juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes));
    if (! wide && ! juce::CharPointer_UTF8::isValidString (bytes, size))
        return {};

    const auto text = juce::String::createStringFromData (bytes, size);
    if (! isParsableDocumentText (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return {};

    if (const auto xml = juce::parseXML (text))
        return stateTreeFromXml (*xml);
    return {};
}

namespace
{
bool synthPatternChanged (const SynthPattern& pattern)
{
    static const SynthPattern fresh;
    if (pattern.length != fresh.length || pattern.transpose != fresh.transpose)
        return true;

    for (size_t s = 0; s < pattern.steps.size(); ++s)
    {
        const auto& step = pattern.steps[s];
        const auto& freshStep = fresh.steps[s];
        if (step.note != freshStep.note || step.gate != freshStep.gate || step.accent != freshStep.accent
            || step.slide != freshStep.slide)
            return true;
    }
    return false;
}

bool drumPatternChanged (const DrumPattern& pattern)
{
    static const DrumStep freshStep;
    if (pattern.length != DrumPattern().length || pattern.otherVoiceRows != 0)
        return true;

    for (const auto& row : pattern.steps)
        for (const auto& step : row)
            if (step.active != freshStep.active || step.level != freshStep.level || step.tuning != freshStep.tuning
                || step.decay != freshStep.decay || step.ratchet != freshStep.ratchet)
                return true;
    return false;
}

template <typename SynthChosen, typename DrumChosen>
juce::ValueTree patternsToTreeWhere (const PatternBank& bank, SynthChosen synthChosen, DrumChosen drumChosen)
{
    juce::ValueTree node (Doc::patternsType);

    juce::StringArray chain;
    for (int i = 0; i < bank.getChainLength(); ++i)
        chain.add (juce::String (bank.getChainEntry (i)));
    node.setProperty (Doc::chain, chain.joinIntoString (" "), nullptr);

    for (int number = 0; number < PatternBank::numPatterns; ++number)
    {
        if (const auto& synth = bank.synthPatterns[(size_t) number]; synthChosen (synth))
            node.appendChild (synthToTree (synth, number), nullptr);

        if (const auto& drum = bank.drumPatterns[(size_t) number]; drumChosen (drum))
            node.appendChild (drumToTree (drum, number), nullptr);
    }

    return node;
}
} // namespace

juce::ValueTree everyChangedPatternToTree (const PatternBank& bank)
{
    return patternsToTreeWhere (bank, synthPatternChanged, drumPatternChanged);
}

juce::ValueTree patternsToTree (const PatternBank& bank)
{
    return patternsToTreeWhere (bank, synthPatternHasGate, drumPatternHasHit);
}

void patternsFromTree (const juce::ValueTree& patterns, PatternBank& bank)
{
    if (! patterns.hasType (Doc::patternsType))
        return;

    bank.resetAll();

    std::vector<int> chain;
    for (const auto& text : entries (patterns, Doc::chain))
        chain.push_back (integer (text, 0, PatternBank::numPatterns - 1));
    bank.setChain (chain);

    for (const auto& child : patterns)
    {
        const auto number = (size_t) integer (child, Doc::index, 0, 0, PatternBank::numPatterns - 1);

        if (child.hasType (Doc::synthType))
            synthFromTree (child, bank.synthPatterns[number]);
        else if (child.hasType (Doc::drumType))
            drumFromTree (child, bank.drumPatterns[number]);
    }
}

juce::ValueTree sanitisedParameterTree (const juce::ValueTree& parameterTree,
                                        juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier id { "id" }, value { "value" };

    auto copy = parameterTree.createCopy();

    for (auto child : copy)
    {
        auto* parameter = parameters.getParameter (child.getProperty (id).toString());
        if (parameter == nullptr || ! child.hasProperty (value))
            continue;

        const auto& range = parameter->getNormalisableRange();
        child.setProperty (value, clampedNumber ((double) child.getProperty (value), range.start, range.end), nullptr);
    }

    // A parameter the document does not know (one added after it was saved) takes its default, so the document
    // sounds as it did; the framework would leave it at whatever it was before the load.
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        auto child = copy.getChildWithProperty (id, ranged->getParameterID());
        if (child.isValid() && child.hasProperty (value))
            continue;

        if (! child.isValid())
        {
            child = juce::ValueTree ("PARAM");
            child.setProperty (id, ranged->getParameterID(), nullptr);
            copy.appendChild (child, nullptr);
        }
        child.setProperty (value, ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
    }

    return copy;
}

juce::String StateDocument::writerName() { return juce::String ("Ondrel ") + OndrelVersion::text; }

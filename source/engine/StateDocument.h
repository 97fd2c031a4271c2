#pragma once

#include "engine/DrumInstrument.h"
#include "sequencer/PatternBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Node and property names of the document that holds everything a user makes: the host blob and the preset
// files both carry it.
struct StateDocument
{
    static inline const juce::Identifier stateType { "OndrelState" };
    static inline const juce::Identifier patternsType { "Patterns" };
    static inline const juce::Identifier synthType { "Synth" };
    static inline const juce::Identifier drumType { "Drum" };
    static inline const juce::Identifier trackType { "Track" };

    static inline const juce::Identifier version { "version" };
    // The program and version that saved the document ("Ondrel 1.1.0"), for people reading the file; readers never
    // look at it, so it is no change of the document's content and leaves "version" as it is.
    static inline const juce::Identifier writer { "writer" };
    static inline const juce::Identifier chain { "chain" };
    static inline const juce::Identifier index { "index" };
    static inline const juce::Identifier length { "length" };
    static inline const juce::Identifier transpose { "transpose" };
    static inline const juce::Identifier notes { "notes" };
    static inline const juce::Identifier gates { "gates" };
    static inline const juce::Identifier accents { "accents" };
    static inline const juce::Identifier slides { "slides" };
    static inline const juce::Identifier active { "active" };
    static inline const juce::Identifier level { "level" };
    static inline const juce::Identifier tuning { "tuning" };
    static inline const juce::Identifier decay { "decay" };
    static inline const juce::Identifier voice { "voice" };       // a Track's other voice, when it plays that
    static inline const juce::Identifier ratchets { "ratchets" }; // a Track's hits per step, when any is not 1

    // 3: the play mode and the selected pattern (SongState); 4: the drum voices' own controls, the rows' other
    // voices and the steps' ratchets.
    static constexpr int currentVersion = 4;

    // What this build writes into "writer".
    static juce::String writerName();
};

// Whether text may be handed to the framework's XML parser as a document: it has to be UTF-8 (up to its first zero
// byte, where the parser stops), it may hold no processing instruction once its first element has begun (the parser
// loops for ever on one followed by text inside an element), and its elements may nest at most 256 deep (the parser
// recurses per element). No document of ours comes near any of these.
bool isParsableDocumentText (const char* utf8, int numBytes);

// The document an XML element holds. Text between the elements means nothing to a document and is dropped (the
// framework's own conversion complains about it); an attribute given twice keeps its first value. A text element
// itself gives an invalid tree.
juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml);

// The document in the bytes of a host blob (the framework's tagged binary form of the XML) or of a preset file (XML
// text in UTF-8, or in UTF-16 with its byte-order mark), so either kind of file reads wherever the other does. An
// invalid tree for anything else, including text the framework's parser cannot safely be given.
juce::ValueTree stateTreeFromData (const void* data, size_t numBytes);

// A "Patterns" node with the chain and every pattern that has a gate (synth) or an active step (drum), in pattern
// order. Values are written as stored.
juce::ValueTree patternsToTree (const PatternBank& bank);

// A "Patterns" node like patternsToTree's, but with every pattern that differs from a fresh one in any field: a line
// of notes without gates, the level a switched-off drum step keeps, a length or a transposition. Reading it back
// gives the bank exactly as it was; the window's undo history keeps these.
juce::ValueTree everyChangedPatternToTree (const PatternBank& bank);

// Resets the bank and fills it from a "Patterns" node, clamping every value into range; missing values keep their
// defaults. Does nothing for a node of any other type. Message thread.
void patternsFromTree (const juce::ValueTree& patterns, PatternBank& bank);

// A deep copy of a parameter tree with every "value" that names a parameter clamped into that parameter's range
// (a value that is not a number reads as 0) and every parameter it lacks at its default, ready for replaceState.
juce::ValueTree sanitisedParameterTree (const juce::ValueTree& parameterTree,
                                        juce::AudioProcessorValueTreeState& parameters);

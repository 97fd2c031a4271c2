#pragma once

#include "engine/OndrelProcessor.h"
#include "engine/PresetFile.h"
#include "support/ScratchFolder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

// The fuzz targets' work, shared with the test suite's replay of the seed corpus: a JUCE environment, a trap for
// JUCE's assertions, the two ways a document comes in, and the checks every loaded state must pass.
namespace fuzz
{
// What a failed check does: the fuzz targets abort, the test suite's replay of the corpus records a failure.
inline std::function<void (const std::string&)>& failureHandler()
{
    static std::function<void (const std::string&)> handler = [] (const std::string& what)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what.c_str());
        std::abort();
    };
    return handler;
}

inline void fail (const std::string& what) { failureHandler() (what); }

// JUCE reports a failed assertion as a line on std::cerr and carries on; bad input must never get that far. The one
// exception is the XML parser's complaint about an element or attribute name that breaks the XML naming rules
// (a name starting with a digit, say): it comes from inside the parser, which then reads the document anyway, and no
// check of ours can run before it.
class AssertionTrap : public std::streambuf
{
public:
    explicit AssertionTrap (std::streambuf* forwardTo) : target (forwardTo) {}

protected:
    int overflow (int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof (c);
        if (c == '\n')
        {
            if (line.find ("JUCE Assertion failure") != std::string::npos
                && line.find ("juce_XmlElement.cpp") == std::string::npos)
                fail ("JUCE assertion: " + line);
            line.clear();
        }
        else
        {
            line.push_back ((char) c);
        }
        return target->sputc ((char) c);
    }

    int sync() override { return target->pubsync(); }

private:
    std::streambuf* target;
    std::string line;
};

// Once per process: processors need the message manager, and assertions become crashes.
inline void initialise()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI(); // lives to the end of the process on purpose
    static AssertionTrap trap (std::cerr.rdbuf());
    std::cerr.rdbuf (&trap);
    juce::ignoreUnused (juce);
}

inline void expect (bool condition, const std::string& what)
{
    if (! condition)
        fail (what);
}

// Every parameter inside its range, every pattern field inside the range the players rely on.
inline void checkLoadedState (OndrelProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            return fail ("a parameter that is not ranged");
        const auto id = ranged->getParameterID().toStdString();
        const auto& range = ranged->getNormalisableRange();
        const auto value = ParameterReferences::valueIn (processor.parameters, *ranged).load();
        expect (std::isfinite (value) && value >= range.start && value <= range.end,
                id + " out of range: " + std::to_string (value));
        const auto normalised = ranged->getValue();
        expect (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, id + " normalised out of range");
    }

    const auto& bank = processor.getEngine().getPatternBank();
    expect (bank.getChainLength() >= 1 && bank.getChainLength() <= PatternBank::maxChainLength, "chain length");
    for (int i = 0; i < bank.getChainLength(); ++i)
        expect (bank.getChainEntry (i) >= 0 && bank.getChainEntry (i) < PatternBank::numPatterns, "chain entry");

    for (const auto& pattern : bank.synthPatterns)
    {
        expect (pattern.length >= 1 && pattern.length <= 16, "synth length");
        expect (pattern.transpose >= -24 && pattern.transpose <= 24, "transpose");
        for (const auto& step : pattern.steps)
            expect (step.note >= 0 && step.note <= 127, "note");
    }

    const auto within = [] (float v, float low, float high) { return std::isfinite (v) && v >= low && v <= high; };
    for (const auto& pattern : bank.drumPatterns)
    {
        expect (pattern.length >= 1 && pattern.length <= 16, "drum length");
        for (const auto& row : pattern.steps)
            for (const auto& step : row)
                expect (within (step.level, 0.0f, 1.0f) && within (step.tuning, -24.0f, 24.0f)
                            && within (step.decay, 0.0f, 1.0f),
                        "drum step");
    }
}

// Whatever was loaded, the document written from it reads back into the same document: nothing drifts or is lost
// between a save and the next load.
inline void checkSavedStateRoundTrips (OndrelProcessor& processor)
{
    const auto saved = processor.createStateTree();
    auto reloaded = std::make_unique<OndrelProcessor>();
    if (! reloaded->loadStateTree (saved))
        return fail ("a saved document was refused");
    const auto again = reloaded->createStateTree();
    if (! again.isEquivalentTo (saved))
        fail ("saved state changed on reload:\n" + saved.toXmlString().toStdString() + "\nversus\n"
              + again.toXmlString().toStdString());
}

// A few blocks with the sequencer running over whatever the document put into the bank.
inline void playBriefly (OndrelProcessor& processor)
{
    processor.setPlayConfigDetails (0, 2, 44100.0, 256);
    processor.prepareToPlay (44100.0, 256);
    processor.getEngine().getClock().requestStart();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                if (! std::isfinite (sample) || std::abs (sample) > 1.0f)
                    return fail ("output sample " + std::to_string (sample));
            }
    }
    processor.releaseResources();
}

// A host's state blob: the bytes as given, header and all, and then the same bytes as the XML text inside a
// well-formed blob, so that mutations reach the document reader.
inline void loadStateBlob (const uint8_t* data, size_t size)
{
    {
        OndrelProcessor processor;
        processor.setStateInformation (data, (int) size);
        checkLoadedState (processor);
    }

    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356); // the framework's XML blob tag
        out.writeInt ((int) size + 1);
        out.write (data, size);
        out.writeByte (0);
    }

    OndrelProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    checkLoadedState (processor);
    if (processor.stateRevision.load() != 0)
    {
        checkSavedStateRoundTrips (processor);
        playBriefly (processor);
    }
}

// A preset file as the LOAD button reads it; an accepted one is saved again as a preset and must read back the same.
inline void loadPresetFile (const uint8_t* data, size_t size)
{
    static const ScratchFolder scratch;
    const auto& folder = scratch.folder;
    const auto file = folder.getChildFile ("input.ondrel");
    file.replaceWithData (data, size);

    OndrelProcessor processor;
    const auto accepted = processor.loadStateTree (PresetFile::read (file));
    checkLoadedState (processor);
    if (! accepted)
        return;

    const auto saved = folder.getChildFile ("saved.ondrel");
    if (! PresetFile::save (processor.createStateTree(), saved))
        return fail ("an accepted preset could not be saved again");
    OndrelProcessor reloaded;
    if (! reloaded.loadStateTree (PresetFile::read (saved)))
        return fail ("a saved preset was refused");
    if (! reloaded.createStateTree().isEquivalentTo (processor.createStateTree()))
        fail ("a preset changed on its way through a file");
}
} // namespace fuzz

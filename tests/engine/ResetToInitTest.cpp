/*
 * Tests that resetToInit, on a prepared and playing processor, puts every parameter back to its
 * default and the bank back to the demo patterns. It must also report each moved parameter to
 * listeners and bump stateRevision once, without stopping the transport. A fresh processor is
 * checked against the same two conditions, with demoBank building the reference and banksMatch
 * comparing them.
 */
#include "sequencer/DemoPatterns.h"
#include "support/PatternBankComparison.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>

namespace
{
std::unique_ptr<PatternBank> demoBank()
{
    auto bank = std::make_unique<PatternBank>();
    loadDemoPatterns (*bank);
    return bank;
}

// Fails on the first parameter that is not a RangedAudioParameter or whose normalised value
// differs from its default. It then checks the count against numParameters.
testing::AssertionResult everyParameterAtDefault (OndrelProcessor& processor)
{
    int count = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            return testing::AssertionFailure() << "parameter " << parameter->getName (64) << " is not ranged";
        if (ranged->getValue() != ranged->getDefaultValue())
            return testing::AssertionFailure() << ranged->getParameterID() << " at " << ranged->getValue()
                                               << ", default " << ranged->getDefaultValue();
        ++count;
    }
    if (count != numParameters)
        return testing::AssertionFailure() << count << " parameters";
    return testing::AssertionSuccess();
}

// Collects the indices of parameters reported as changed. The set keeps each index once, however
// often it is reported.
struct ChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::set<int> changed;
};
} // namespace

TEST (ResetToInit, ANewProcessorHoldsTheDemoAndDefaults)
{
    OndrelProcessor processor;
    EXPECT_TRUE (banksMatch (*demoBank(), processor.getEngine().getPatternBank()));
    EXPECT_TRUE (everyParameterAtDefault (processor));
    EXPECT_EQ (processor.stateRevision.load(), 0);
}

TEST (ResetToInit, RestoresEveryDefaultAndTheDemoButLeavesTheTransportRunning)
{
    PreparedProcessor p;
    auto& processor = *p.processor;
    auto& bank = processor.getEngine().getPatternBank();
    auto& clock = processor.getEngine().getClock();

    p.setParameter (p.params.filterCutoff, 2000.0f);
    p.setParameter (p.params.bpm, 150.0f);
    p.setParameter (p.params.delayTime, 5.0f);
    p.setParameter (p.params.strips[2].pan, -1.0f);
    // These edits touch a synth note, a synth gate, a drum step and the chain, so the bank
    // comparison after reset covers each kind of pattern data.
    bank.synthPatterns[5].steps[2].note = 61;
    bank.synthPatterns[0].steps[0].gate = false;
    bank.drumPatterns[9].steps[10][3].active = true;
    bank.setChain ({ 1, 2, 3 });

    clock.requestStart();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    ASSERT_TRUE (clock.isPlaying());

    // The recorder is attached only around resetToInit, so everything it records came from the
    // reset.
    ChangeRecorder recorder;
    processor.addListener (&recorder);
    const auto revisionBefore = processor.stateRevision.load();
    processor.resetToInit();
    processor.removeListener (&recorder);

    EXPECT_TRUE (everyParameterAtDefault (processor));
    // Read in real units through the value store rather than normalised: the cutoff default is
    // 500.
    EXPECT_FLOAT_EQ (ParameterReferences::valueIn (processor.parameters, p.params.filterCutoff).load(), 500.0f);
    EXPECT_TRUE (banksMatch (*demoBank(), bank)) << "pattern 5's note and the chain must be gone";
    EXPECT_EQ (processor.stateRevision.load(), revisionBefore + 1);

    // The host hears about each moved parameter.
    const auto& params = p.params;
    for (const auto* moved : std::initializer_list<const juce::RangedAudioParameter*> {
             &params.filterCutoff, &params.bpm, &params.delayTime, &params.strips[2].pan })
        EXPECT_EQ (recorder.changed.count (moved->getParameterIndex()), 1u) << moved->getParameterID() << " not reported";

    // A further block after the reset: the transport keeps playing, and the tempo reads 120 rather
    // than the 150 set above.
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (clock.isPlaying()) << "INIT does not touch the transport";
    EXPECT_FALSE (clock.stoppedThisBlock);
    EXPECT_DOUBLE_EQ (clock.getTempo(), 120.0);
}

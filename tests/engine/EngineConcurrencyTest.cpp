#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// The message thread does everything the editor and a host's state handling can do while the audio thread plays:
// step edits, parameter moves, previews, start and stop, INIT, state saves and loads. Nothing may block, and every
// sample stays a number within +-1. A thread sanitizer build (scripts/sanitize.sh tsan) also checks that no access
// races.
TEST (EngineConcurrency, EditorEditsParametersInitAndStateLoadsWhileTheAudioThreadPlays)
{
    PreparedProcessor fixture (48000.0, 256);
    auto& processor = *fixture.processor;
    auto& engine = processor.getEngine();
    auto& bank = engine.getPatternBank();

    // A saved state with every pattern number in the chain, to load over and over.
    juce::MemoryBlock savedState;
    bank.setChain ({ 0, 1, 2 });
    bank.synthPatterns[1].steps[3].gate = true;
    bank.drumPatterns[2].steps[4][0].active = true;
    processor.getStateInformation (savedState);

    std::atomic<bool> audioStarted { false }, stopAudio { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> badSamples { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int block = 0; ! stopAudio.load(); ++block)
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1 + block % 16, 36 + block % 40, (juce::uint8) 110), block % 256);
            if (block % 8 == 4)
                midi.addEvent (juce::MidiMessage::allNotesOff (1 + block % 16), 17);

            processor.processBlock (buffer, midi);

            badSamples += countBadSamples (buffer);

            ++blocks;
            audioStarted = true;
        }
    });

    while (! audioStarted.load())
        std::this_thread::yield();

    const auto& parameters = processor.getParameters();
    auto& clock = engine.getClock();
    int published = 0;
    for (int round = 0; round < 400 || blocks.load() < 300; ++round)
    {
        // The sequencer and drum panels write pattern 0, and hand it to the audio thread whole.
        auto& step = bank.synthPatterns[0].steps[(size_t) (round % 16)];
        step.note = 24 + round % 60;
        step.gate = round % 3 != 0;
        step.accent = round % 5 == 0;
        step.slide = round % 7 == 0;
        bank.drumPatterns[0].steps[(size_t) (round % 11)][(size_t) (round % 16)].active = round % 2 == 0;
        bank.drumPatterns[0].steps[(size_t) (round % 11)][(size_t) (round % 16)].level = round % 4 == 0 ? 1.0f : 0.75f;
        engine.publishPatterns();

        // Knobs and host automation.
        auto* parameter = parameters[round % parameters.size()];
        parameter->setValueNotifyingHost ((float) ((round * 37) % 101) / 100.0f);

        engine.triggerDrumPreview (static_cast<DrumInstrument> (round % numDrumInstruments));
        if (round % 50 == 0)
            clock.requestStart();
        if (round % 50 == 40)
            clock.requestStop();

        // What the editor's timers read back.
        published += clock.getCurrentStep() + (clock.isPlaying() ? 1 : 0) + (int) clock.getTempo();

        if (round % 60 == 20)
            processor.resetToInit();
        if (round % 60 == 50)
            processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
        if (round % 30 == 10)
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            EXPECT_GT (blob.getSize(), 0u);
        }

        if (round > 100000)
            break; // an audio thread that does not progress must not hang the suite
        std::this_thread::yield();
    }

    stopAudio = true;
    audio.join();

    EXPECT_GE (blocks.load(), 300);
    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_NE (published, 0);
}

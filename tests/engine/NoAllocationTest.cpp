// Counts heap allocations on the calling thread by standing in for the C allocator, so that both operator new and
// JUCE's malloc-based buffers are seen. Sanitizer builds bring their own allocator; the check is skipped there.
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ONDREL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ONDREL_COUNT_ALLOCATIONS 0
 #endif
#endif
#ifndef ONDREL_COUNT_ALLOCATIONS
 #define ONDREL_COUNT_ALLOCATIONS 1
#endif

#if ONDREL_COUNT_ALLOCATIONS
namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
} // namespace

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    if (counting)
        ++allocations;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_memalign (alignment, size);
}
}

TEST (AudioPath, ProcessBlockNeverAllocatesOnceItIsPrepared)
{
    for (int blockSize : { 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        PreparedProcessor p (44100.0, blockSize);
        for (const auto& strip : p.params.strips)
            p.setParameter (strip.delaySend, 0.5f);
        p.processor->getEngine().publishPatterns();
        p.processor->getEngine().getClock().requestStart();

        juce::AudioBuffer<float> buffer (2, 2048);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        // Warm up: first blocks may touch lazily created state outside the audio path (none expected).
        for (int block = 0; block < 4; ++block)
            p.processor->processBlock (buffer, midi);

        allocations = 0;
        for (int block = 0; block < 200; ++block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 24, (juce::uint8) 110), 3);
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (block + 11) % 24), 40);
            midi.addEvent (juce::MidiMessage::noteOn (10, 36 + block % 40, (juce::uint8) 90), 17);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 100);
            midi.addEvent (juce::MidiMessage::programChange (3, block % 70), 120);
            p.processor->getEngine().triggerDrumPreview (static_cast<DrumInstrument> (block % 16));

            // The song changes between blocks and the mode now and then.
            // Step edits too, handed over whole: the audio thread takes the new bank at its next step.
            p.processor->getEngine().getPatternBank().setChain ({ block % 64, (block + 1) % 64, 5 });
            p.processor->getEngine().getPatternBank().synthPatterns[0].steps[(size_t) (block % 16)].gate = block % 2 == 0;
            p.processor->getEngine().publishPatterns();
            p.processor->getEngine().getSongPlayer().setMode (block % 50 < 25 ? PlayMode::Song : PlayMode::Pattern);

            const int n = block % 3 == 0 ? 2048 : (block % 3 == 1 ? blockSize : 7);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            counting = true;
            p.processor->processBlock (view, midi);
            counting = false;
        }

        // The first block after a new prepare starts every smoother, the reverberator's too, on the values it reads.
        p.processor->releaseResources();
        p.processor->prepareToPlay (44100.0, blockSize);
        p.setParameter (p.params.reverbSize, 0.9f);
        p.setParameter (p.params.masterVolume, -6.0f);
        counting = true;
        p.processor->processBlock (buffer, midi);
        counting = false;

        EXPECT_EQ (allocations, 0);
    }
}

// As a plug-in with every strip on its own output, MIDI out of a sequence with rolls, and learnt controllers turned
// in every block.
TEST (AudioPath, APlugInWithStripOutputsMidiOutAndLearntControllersNeverAllocates)
{
    constexpr int blockSize = 256;
    OndrelProcessor processor (OndrelProcessor::Outputs::withStripsAndMidi);
    ASSERT_TRUE (processor.enableAllBuses());
    processor.outputSettings.ownOutputs = 0xff;
    auto& learn = processor.getEngine().getMidiLearn();
    learn.map (74, processor.parameterRefs.filterCutoff);
    learn.map (7, processor.parameterRefs.strips[1].volume);
    learn.map (20, processor.parameterRefs.strips[2].mute);
    for (auto& row : processor.getEngine().getPatternBank().drumPatterns[0].steps)
        for (auto& step : row)
            step.ratchet = 4;
    processor.prepareToPlay (44100.0, blockSize);
    processor.getEngine().publishPatterns();
    processor.getEngine().getClock().requestStart();

    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int block = 0; block < 4; ++block)
        processor.processBlock (buffer, midi);

    allocations = 0;
    int sent = 0;
    for (int block = 0; block < 400; ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + block % 16, 74, block % 128), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, (block * 7) % 128), 9);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 20, block % 2 == 0 ? 0 : 127), 11);
        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;
        sent += midi.getNumEvents();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (sent, 100) << "the sequence went out as MIDI";
}

// With a window open the audio thread also measures every strip and the master for the meters.
TEST (AudioPath, MeteringAllocatesNothing)
{
    PreparedProcessor p (44100.0, 256);
    auto& engine = p.processor->getEngine();
    engine.getMeters().watch();
    p.setParameter (p.params.masterVolume, 6.0f); // the limiter works too
    engine.publishPatterns();
    engine.getClock().requestStart();

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processor->processBlock (buffer, midi);

    allocations = 0;
    for (int block = 0; block < 400; ++block)
    {
        counting = true;
        p.processor->processBlock (buffer, midi);
        counting = false;
        if (block % 8 == 0)
            engine.getMeters().take (LevelMeters::masterLeft);
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (engine.getMeters().take (LevelMeters::masterLeft).samples, 0) << "it did measure";
    engine.getMeters().unwatch();
}

// A preset that takes over at a bar line is put in place by the audio thread from what the message thread prepared.
TEST (AudioPath, APresetTakingOverAtABarLineAllocatesNothing)
{
    PreparedProcessor p (44100.0, 512);
    auto& engine = p.processor->getEngine();
    engine.publishPatterns();
    engine.getClock().requestStart();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
        p.processor->processBlock (buffer, midi);

    OndrelProcessor other;
    p.setParameter (other.parameterRefs.bpm, 133.0f);
    other.getEngine().getPatternBank().setChain ({ 4, 5, 6 });
    ASSERT_TRUE (p.processor->pendingLoad.request (other.createStateTree(), "Other", {}));

    allocations = 0;
    counting = true;
    for (int block = 0; block < 400 && engine.getStagedLoad() == AudioEngine::StagedLoad::armed; ++block)
        p.processor->processBlock (buffer, midi);
    counting = false;

    EXPECT_EQ (engine.getStagedLoad(), AudioEngine::StagedLoad::committed);
    EXPECT_EQ (allocations, 0);
}
#endif

/*
 * Builds the three-track MIDI file by walking each sixteenth step of the bar list once. A
 * SequencerClock supplies the times, so swing lands where playback puts it; clock tick 2*step is a
 * step's start and 2*step+1 its gate end. The bass follows a small state of the sounding note and
 * a pending slide, and the drums give one note pair per ratchet hit. write then puts the file on
 * disk through a hidden temporary file, so the target is replaced only after the whole file was
 * written.
 */
#include "engine/MidiExport.h"

#include "sequencer/DrumPattern.h"
#include "sequencer/SequencerClock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Drum pattern rows in kit order: the common note of each instrument among those the MIDI input maps to it.
constexpr std::array<int, DrumPattern::numRows> drumRowNotes { 36, 38, 42, 46, 39, 41, 45, 48, 49, 37, 56 };

// Stamps a copy of the message with a time in file ticks, for the sequence's addEvent.
juce::MidiMessage at (juce::MidiMessage message, juce::int64 tick)
{
    message.setTimeStamp ((double) tick);
    return message;
}
} // namespace

int MidiExport::noteForDrumRow (int row) noexcept
{
    // A row outside 0..10 is clamped, so it gets the first or the last row's note.
    return drumRowNotes[(size_t) std::clamp (row, 0, DrumPattern::numRows - 1)];
}

int MidiExport::noteForInstrument (DrumInstrument instrument) noexcept
{
    // Low, mid and high conga, maracas, claves.
    constexpr std::array<int, numDrumInstruments - numDrumRows> otherNotes { 64, 65, 63, 70, 75 };

    // Values below numDrumRows are a row's own voice. Values from numDrumRows up index otherNotes,
    // so numDrumRows itself gives 64. Anything past the table goes to noteForDrumRow, which clamps
    // it.
    const auto value = static_cast<int> (instrument);
    if (value >= numDrumRows && value < numDrumInstruments)
        return otherNotes[(size_t) (value - numDrumRows)];
    return noteForDrumRow (value);
}

juce::MidiFile MidiExport::create (const PatternBank& bank, const std::vector<int>& bars, double bpm, float swing,
                                  int songLength, const PatternNames* names)
{
    // The clock's own step and gate times, so swing lands where the sequencer plays it.
    SequencerClock clock;
    clock.swing = std::clamp (swing, 0.5f, 0.75f);
    // Beats to file ticks: 1.5 beats give 1440.
    const auto ticksAt = [] (double beats) { return (juce::int64) std::llround (beats * ticksPerQuarter); };
    const auto tickOf = [&clock, &ticksAt] (juce::int64 clockTick) { return ticksAt (clock.tickTime (clockTick)); };

    juce::MidiMessageSequence tempoTrack, bassTrack, drumTrack;
    tempoTrack.addEvent (at (juce::MidiMessage::textMetaEvent (3, "Ondrel"), 0));
    // Microseconds per quarter note: 120 bpm gives 500000. A tempo below 1 is taken as 1.
    tempoTrack.addEvent (at (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60'000'000.0 / std::max (1.0, bpm))), 0));
    tempoTrack.addEvent (at (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0));
    bassTrack.addEvent (at (juce::MidiMessage::textMetaEvent (3, "Bass"), 0));
    drumTrack.addEvent (at (juce::MidiMessage::textMetaEvent (3, "Drums"), 0));

    // Markers sit on the bar lines, which swing never moves.
    if (names != nullptr)
        for (size_t bar = 0; bar < bars.size(); ++bar)
            if (bar == 0 || bars[bar] != bars[bar - 1])
                tempoTrack.addEvent (at (juce::MidiMessage::textMetaEvent (6, juce::String::fromUTF8 (names->label (bars[bar] & (PatternBank::numPatterns - 1)).c_str())),
                                         tickOf (2 * (juce::int64) bar * PatternBank::stepsPerBar)));

    // As the step player plays them: a note sounding, and whether it slides into the next step.
    int sounding = -1;
    bool slidePending = false;

    // Stops the sounding bass note at tick, if there is one, and drops any pending slide.
    const auto release = [&] (juce::int64 tick)
    {
        if (sounding >= 0)
            bassTrack.addEvent (at (juce::MidiMessage::noteOff (bassChannel, sounding), tick));
        sounding = -1;
        slidePending = false;
    };

    const auto numSteps = (juce::int64) bars.size() * PatternBank::stepsPerBar;

    // As the song plays it: a pattern starts on its first step in the bar it comes in, and runs on while it repeats.
    const auto patternOfBar = [&bars] (size_t bar) { return bars[bar] & (PatternBank::numPatterns - 1); };
    // The step where the current run of a pattern began; positions within a pattern count from
    // here, so a new run starts on its first step.
    juce::int64 runStart = 0;

    for (juce::int64 step = 0; step < numSteps; ++step)
    {
        const auto bar = (size_t) (step / PatternBank::stepsPerBar);
        const auto number = patternOfBar (bar);
        // With a song length of 4, bars 4, 8 and so on start a pass and restart the run even when
        // the same pattern goes on.
        const bool newPass = songLength > 0 && bar % (size_t) songLength == 0;
        if (step % PatternBank::stepsPerBar == 0 && bar > 0 && (newPass || number != patternOfBar (bar - 1)))
            runStart = step;
        const auto start = tickOf (2 * step);
        const auto gateEnd = tickOf (2 * step + 1);

        const auto& synth = bank.synthPatterns[(size_t) number];
        const auto position = PatternBank::stepInPattern (step - runStart, synth.length, SynthPattern::numSteps);
        const auto& s = synth.steps[(size_t) position];

        if (! s.gate)
            release (start);
        else
        {
            // The step's note plus the pattern's transpose, kept within 0..127.
            const auto note = (int) std::clamp<juce::int64> ((juce::int64) synth.transpose + s.note, 0, 127);
            // Legato only when the previous step asked to slide and its note still sounds.
            const auto legato = slidePending && sounding >= 0;

            if (! legato)
                release (start);

            // A slide into the same note just holds it on.
            if (! (legato && note == sounding))
            {
                const auto velocity = (juce::uint8) (s.accent ? accentVelocity : plainVelocity);
                bassTrack.addEvent (at (juce::MidiMessage::noteOn (bassChannel, note, velocity), start));

                // The slid-from note ends slideOverlapTicks after the new one begins, so the file
                // shows the overlap.
                if (legato)
                    bassTrack.addEvent (at (juce::MidiMessage::noteOff (bassChannel, sounding), start + slideOverlapTicks));
            }
            sounding = note;
            slidePending = false;
        }

        // A sliding step keeps its note past the gate; any other step ends it at the gate's end.
        // After a step without a gate, release(start) has already ended the note, so this call
        // does nothing.
        if (s.gate && s.slide)
            slidePending = sounding >= 0;
        else
            release (gateEnd);

        const auto& drums = bank.drumPatterns[(size_t) number];
        const auto drumStep = (size_t) PatternBank::stepInPattern (step - runStart, drums.length, DrumPattern::numSteps);
        // The start and the length of the swung step in beats, so ratchet hits spread over the
        // step as played.
        const auto stepStart = clock.tickTime (2 * step);
        const auto stepSpan = clock.tickTime (2 * step + 2) - stepStart;
        for (int row = 0; row < DrumPattern::numRows; ++row)
        {
            const auto& hit = drums.steps[(size_t) row][drumStep];
            if (! hit.active)
                continue;

            const auto level = std::clamp ((float) hit.level, 0.0f, 1.0f);
            // A level of 0.5 gives velocity 64. The floor of 1 keeps a quiet hit a note, since
            // velocity 0 on a note-on reads as a note-off.
            const auto velocity = (juce::uint8) std::clamp ((int) std::lround (level * 127.0f), 1, 127);
            const auto note = noteForInstrument (voiceOfRow (row, drums.playsOtherVoice (row)));

            // The hits of a roll evenly spaced over the (swung) step, where the sequencer plays them.
            const auto hits = std::clamp ((int) hit.ratchet, 1, DrumStep::maxRatchet);
            // Three hits start at 0, 1/3 and 2/3 of the span and end at 1/6, 1/2 and 5/6 of it.
            for (int k = 0; k < hits; ++k)
            {
                drumTrack.addEvent (at (juce::MidiMessage::noteOn (drumChannel, note, velocity),
                                        ticksAt (stepStart + stepSpan * (double) k / (double) hits)));
                drumTrack.addEvent (at (juce::MidiMessage::noteOff (drumChannel, note),
                                        ticksAt (stepStart + stepSpan * ((double) k + 0.5) / (double) hits)));
            }
        }
    }

    // The end is the last bar line, which swing does not move: 8 bars give 30720 ticks.
    const auto end = (juce::int64) bars.size() * 4 * ticksPerQuarter;
    release (end);

    for (auto* track : { &tempoTrack, &bassTrack, &drumTrack })
    {
        // Note-ons and note-offs are paired before the end-of-track event goes last.
        track->updateMatchedPairs();
        track->addEvent (at (juce::MidiMessage::endOfTrack(), end));
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    for (auto* track : { &tempoTrack, &bassTrack, &drumTrack })
        file.addTrack (*track);
    return file;
}

bool MidiExport::write (const juce::MidiFile& file, const juce::File& target, juce::String& error)
{
    const auto cannotWrite = "could not write " + target.getFullPathName();

    if (target.isDirectory())
    {
        error = cannotWrite + ": it is a folder";
        return false;
    }

    // A hidden file beside the target; once this goes out of scope, a temporary that was not moved
    // over the target is deleted.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The stream sits in its own scope so it is closed before the temporary replaces the
        // target.
        juce::FileOutputStream stream (temporary.getFile());
        if (stream.failedToOpen())
        {
            error = cannotWrite + ": " + stream.getStatus().getErrorMessage();
            return false;
        }

        // Type 1 file. The flush comes before the status check, so a write that fails only on
        // flush is caught too.
        if (! file.writeTo (stream, 1) || (stream.flush(), stream.getStatus().failed()))
        {
            error = cannotWrite + " (disk full?)";
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "could not replace " + target.getFullPathName();
        return false;
    }
    return true;
}

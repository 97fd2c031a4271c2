/*
 * On each step start, triggers every active row of the step's drum pattern on the kit, hands any
 * row with more than one ratchet hit to the roll list, and sends each hit to the MIDI output. The
 * one-argument overload asks the bank which pattern the step belongs to and passes it on; the
 * two-argument one does the work. The rolls are cleared before the rows are walked, so a roll
 * lasts only until the next step starts.
 */
#include "engine/DrumStepPlayer.h"

#include <algorithm>

void DrumStepPlayer::onStepEvent (const StepEvent& event) noexcept
{
    if (bank != nullptr)
        onStepEvent (event, bank->patternNumberForStep (event.step));
}

void DrumStepPlayer::onStepEvent (const StepEvent& event, int patternNumber) noexcept
{
    if (event.kind != StepEventKind::StepStart || bank == nullptr || kit == nullptr)
        return;

    // The pattern number is masked with numPatterns - 1 to pick a pattern in the bank.
    const auto& pattern = bank->drumPatterns[(size_t) (patternNumber & (PatternBank::numPatterns - 1))];
    const auto position = (size_t) PatternBank::stepInPattern (event.step, pattern.length, DrumPattern::numSteps);

    // A new step ends whatever was left of the last one's rolls.
    if (ratchets != nullptr)
        ratchets->clear();

    for (int row = 0; row < DrumPattern::numRows; ++row)
    {
        const auto& step = pattern.steps[(size_t) row][position];
        if (! step.active)
            continue;

        const auto instrument = voiceOfRow (row, pattern.playsOtherVoice (row));
        const float level = step.level, tuning = step.tuning, decay = step.decay;
        kit->trigger (instrument, level, tuning, decay);

        const auto hits = step.ratchet.load();
        // A roll needs both the roll list and the clock; otherwise the step plays its single hit.
        const auto rolls = hits > 1 && ratchets != nullptr && clock != nullptr;
        if (rolls)
        {
            // The clock counts two ticks per step, so tick 2·step is this step's start and 2·step
            // + 2 the next step's; a four-hit roll over a quarter-note span puts its hits a
            // sixteenth apart.
            const auto start = clock->tickTime (2 * event.step);
            ratchets->start (row, { .instrument = instrument, .level = level, .tuning = tuning, .decay = decay,
                                    .start = start, .span = clock->tickTime (2 * event.step + 2) - start,
                                    .hits = std::min (hits, (int32_t) DrumStep::maxRatchet) });
        }

        // A hit lasts half the time to the next one: a plain step to its gate's end, as the bass line's notes do.
        if (midiOut != nullptr && clock != nullptr)
            midiOut->drumHit (instrument, level,
                              rolls ? ratchets->rolls[(size_t) row].hitEnd (0) : clock->tickTime (2 * event.step + 1));
    }
}

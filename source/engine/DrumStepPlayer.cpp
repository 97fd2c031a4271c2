#include "engine/DrumStepPlayer.h"

void DrumStepPlayer::onStepEvent (const StepEvent& event) noexcept
{
    if (bank != nullptr)
        onStepEvent (event, bank->patternNumberForStep (event.step));
}

void DrumStepPlayer::onStepEvent (const StepEvent& event, int patternNumber) noexcept
{
    if (event.kind != StepEventKind::StepStart || bank == nullptr || kit == nullptr)
        return;

    const auto& pattern = bank->drumPatterns[(size_t) (patternNumber & (PatternBank::numPatterns - 1))];
    const auto position = (size_t) PatternBank::stepInPattern (event.step, pattern.length, DrumPattern::numSteps);

    for (int row = 0; row < DrumPattern::numRows; ++row)
    {
        const auto& step = pattern.steps[(size_t) row][position];
        if (step.active)
            kit->trigger (static_cast<DrumInstrument> (row), step.level, step.tuning, step.decay);
    }
}

#include "engine/DrumStepPlayer.h"

void DrumStepPlayer::onStepEvent (const StepEvent& event) noexcept
{
    if (event.kind != StepEventKind::StepStart || bank == nullptr || kit == nullptr)
        return;

    const auto& pattern = bank->drumPatterns[(size_t) bank->patternNumberForStep (event.step)];
    const auto position = (size_t) PatternBank::stepInPattern (event.step, pattern.length);

    for (int row = 0; row < DrumPattern::numRows; ++row)
    {
        const auto& step = pattern.steps[(size_t) row][position];
        if (step.active)
            kit->trigger (static_cast<DrumInstrument> (row), step.level, step.tuning, step.decay);
    }
}

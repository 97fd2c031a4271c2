#include "sequencer/GrooveGenerator.h"

#include "sequencer/PatternRandom.h"

GrooveGenerator::Choice GrooveGenerator::choose (uint32_t seed) noexcept
{
    // Another stream than the generators' own, so the choices and the line are not made of the same numbers.
    PatternRandom random (seed ^ 0x9e3779b9u);
    Choice choice;

    using Scale = BassLineGenerator::Scale;
    const Scale scales[] = { Scale::minor, Scale::phrygian, Scale::dorian, Scale::minorPentatonic };
    auto& bass = choice.bass;
    bass.scale = scales[random.below (4)];
    bass.root = random.below (12);
    bass.octave = bass.root < 7 ? 2 : 1; // the lowest root between G1 and F#2
    bass.octaves = random.below (3) == 0 ? 2 : 1;
    bass.density = 50 + 5 * random.below (7);
    bass.accents = 20 + 5 * random.below (5);
    bass.slides = 10 + 5 * random.below (5);

    choice.drums.style = static_cast<DrumGenerator::Style> (random.below (DrumGenerator::numStyles));
    choice.drums.density = 40 + 10 * random.below (3);

    choice.bassSeed = random.next();
    choice.drumSeed = random.next();
    return choice;
}

void GrooveGenerator::generate (SynthPattern& line, DrumPattern& beat, uint32_t seed)
{
    const auto choice = choose (seed);
    BassLineGenerator::generate (line, choice.bass, choice.bassSeed);
    DrumGenerator::generate (beat, choice.drums, choice.drumSeed);
}

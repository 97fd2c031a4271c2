// ondrel-presets: writes the factory library, presets/<Style>/<Name>.ondrel, from the recipes below.
//
// A recipe is what a sound designer decides: tempo and swing, a seed and settings for the bass-line and beat
// generators, the rows typed in by hand over the generated beat, the synth's sound, the shaping of the drum voices,
// the mix and the effects, and the song. From it every preset gets four patterns - A1 an intro (the beat's backbone
// under a thinned line), A2 the groove, A3 a break (no kick, the line moved to another degree), A4 a peak (the groove
// varied, with a fill into the next bar) - and a song that arranges them. The master volume is then set so that the
// song plays at its style's loudness, measured as the library test measures it.
//
//     ondrel-presets presets            # writes every preset into the folder
//     ondrel-presets presets Techno     # only the presets of one style

#include "engine/OndrelProcessor.h"
#include "engine/PresetFile.h"
#include "engine/StateDocument.h"
#include "sequencer/BassLineGenerator.h"
#include "sequencer/DrumGenerator.h"

#include "support/Loudness.h"
#include "support/SongRender.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
using Scale = BassLineGenerator::Scale;
using Beat = DrumGenerator::Style;

// Row indexes into DrumPattern::steps for the rows a recipe types and clears; the same numbers are
// the bit positions in otherVoiceRows, so 1 << rim is bit 9, 512.
enum Row
{
    kick,
    snare,
    closedHat,
    openHat,
    clap,
    lowTom,
    midTom,
    highTom,
    cymbal,
    rim,
    cowbell
};

// Indexes of Recipe::kit and of the processor's drumVoices. The first eleven follow the rows in
// the same order; the last five are shaped only in recipes that switch a row to its other voice or
// use the congas fill.
enum Voice
{
    kickVoice,
    snareVoice,
    closedHatVoice,
    openHatVoice,
    clapVoice,
    lowTomVoice,
    midTomVoice,
    highTomVoice,
    cymbalVoice,
    rimshotVoice,
    cowbellVoice,
    lowCongaVoice,
    midCongaVoice,
    highCongaVoice,
    maracasVoice,
    clavesVoice
};

// Indexes of Recipe::mix and of the processor's strips: the synth and seven drum groups, eight in
// all.
enum Strip
{
    synthStrip,
    kickStrip,
    snareStrip,
    hatsStrip,
    clapStrip,
    tomsStrip,
    cymbalStrip,
    percStrip
};

// Written as a float to the oscWaveform choice, so the order must follow that parameter's choices;
// square, 3, is the last one.
enum Wave
{
    saw,
    sine,
    pulse,
    square
};

// Delay time choices.
enum Echo
{
    // Written as a float index to the delayTime choice, sixteenth 0 to half 5.
    sixteenth,
    eighth,
    dottedEighth,
    quarter,
    dottedQuarter,
    half
};

// One voice's drum parameters as plain values. Each of the sixteen entries is written on every
// build, defaults included; tone is skipped for a voice whose tone parameter is null.
struct DrumVoiceSound
{
    float tune = 0.0f, decay = 0.5f, level = 0.0f, tone = 0.5f;
};

// One strip's mix in this order, so { -2, 0.3, 0.05, 0 } sets volume -2, pan 0.3, a reverb send of
// 0.05 and no delay send.
struct StripMix
{
    float volume = 0.0f, pan = 0.0f, reverb = 0.0f, delay = 0.0f;
};

// Everything one preset holds: generator settings and seeds for the patterns, plain parameter
// values for the sound, and the song and its target loudness. A style function fills the defaults
// and recipes() edits a copy of them for each preset.
struct Recipe
{
    // style names the folder and is what the command line's style filter matches; name is the file
    // name.
    juce::String style, name;
    float bpm = 120.0f, swing = 50.0f;
    // writePatterns derives a separate seed from this one for each generator call, so this one
    // number fixes all four patterns.
    uint32_t seed = 1;

    BassLineGenerator::Settings bass;
    DrumGenerator::Settings beat;

    // Rows typed over the generated groove: 'X' accented, 'x' plain, 'o' soft, '.' off, one character a step.
    std::vector<std::pair<int, const char*>> rows;
    int otherVoiceRows = 0; // bit per row: the row plays its other voice (toms their congas, rim the claves...)
    int breakTranspose = 5; // the break's line, moved in semitones
    const char* fill = "snare"; // the peak's fill: "snare", "toms", "congas", "none"

    // The synth.
    int wave = saw;
    float tune = 0.0f, pulseWidth = 0.5f, cutoff = 500.0f, resonance = 0.6f, envMod = 0.6f, drive = 1.0f;
    float attack = 0.003f, decay = 0.3f, sustain = 0.0f, release = 0.08f, accent = 0.5f, slideTime = 0.06f;
    float distortion = 0.0f;

    // One entry per Voice, read by index in applySound against the processor's drumVoices.
    std::array<DrumVoiceSound, 16> kit {};
    // One entry per Strip, read by index against the processor's strips.
    std::array<StripMix, 8> mix {};
    float reverbSize = 0.6f, reverbDamp = 0.5f, delayFeedback = 0.4f;
    // An Echo value.
    int delayTime = dottedEighth;

    // Pattern numbers in play order, 0 to 3 for A1 to A4, handed to setChain; the default plays A1
    // A1, A2 three times, A4, A3 A3, A2 three times, A4.
    std::vector<int> song { 0, 0, 1, 1, 1, 3, 2, 2, 1, 1, 1, 3 };
    double loudness = -11.0; // the song's integrated loudness in LUFS
};

// Every step of a row from text.
void typeRow (DrumPattern& pattern, int row, const char* text)
{
    // Reads one character per step for all numSteps steps, so text must have at least that many;
    // any character but X, x and o leaves the step off. Each cell is reset first, so a ratchet or
    // other field set by the generator does not survive, and the level is set even on off cells
    // (0.75, as for 'x').
    for (int step = 0; step < DrumPattern::numSteps; ++step)
    {
        auto& cell = pattern.steps[(size_t) row][(size_t) step];
        const auto c = text[step];
        cell = DrumStep {};
        cell.active = c == 'X' || c == 'x' || c == 'o';
        cell.level = c == 'X' ? 1.0f : c == 'o' ? 0.45f : 0.75f;
    }
}

// Only the steps are reset; the row's other-voice bit stays as it was.
void clearRow (DrumPattern& pattern, int row)
{
    for (auto& cell : pattern.steps[(size_t) row])
        cell = DrumStep {};
}

// One number indexes both arrays, so slot n always gets a line and a beat together; A1 to A4 are 0
// to 3.
void setPattern (PatternBank& bank, int number, const SynthPattern& line, const DrumPattern& beat)
{
    bank.synthPatterns[(size_t) number] = line;
    bank.drumPatterns[(size_t) number] = beat;
}

// The four patterns of a recipe, A1 to A4.
void writePatterns (const Recipe& r, PatternBank& bank)
{
    // Every slot this function does not write stays as resetAll leaves it.
    bank.resetAll();

    // A2, the groove: the generators' line and beat, then the rows typed by hand.
    SynthPattern groove;
    // Each call gets its own seed from a different multiplier and offset, so line, beat and each
    // mutation draw different numbers: for seed 101 the groove line gets 101 * 7919 + 1 = 799820
    // and the beat 101 * 104729 + 2 = 10577631, well inside uint32_t for the seeds used here.
    BassLineGenerator::generate (groove, r.bass, r.seed * 7919u + 1u);
    DrumPattern beat;
    DrumGenerator::generate (beat, r.beat, r.seed * 104729u + 2u);
    // Typed before the other three patterns copy the beat, so all of them inherit the hand rows,
    // and the intro and break then clear some rows again.
    for (const auto& [row, text] : r.rows)
        typeRow (beat, row, text);
    // The other-voice bits belong to the beat and are copied with it into A1, A3 and A4.
    beat.otherVoiceRows = r.otherVoiceRows;
    // The groove goes to slot 1, A2, the pattern build selects.
    setPattern (bank, 1, groove, beat);

    // A1, the intro: kick, hats and percussion under every other note of the line, without accents or slides.
    SynthPattern intro = groove;
    // Steps whose index modulo 4 is 2 or 3 lose their gate, so of every four steps only the first
    // two play: 0, 1, 4, 5, 8, 9, 12, 13. Accent and slide are cleared on every step, played or
    // not.
    for (int step = 0; step < SynthPattern::numSteps; ++step)
    {
        auto& s = intro.steps[(size_t) step];
        s.accent = false;
        s.slide = false;
        if (step % 4 == 2 || step % 4 == 3)
            s.gate = false;
    }
    DrumPattern introBeat = beat;
    // Kick, both hats, rim and cowbell remain, typed rows included.
    for (int row : { snare, clap, cymbal, lowTom, midTom, highTom })
        clearRow (introBeat, row);
    setPattern (bank, 0, intro, introBeat);

    // A3, the break: no kick, snare or clap; the line varied and moved to another degree.
    SynthPattern breakLine = groove;
    BassLineGenerator::mutate (breakLine, r.bass, r.seed * 31u + 3u, 4);
    // transpose moves the whole line by breakTranspose semitones, 5 by default; techno's 0 keeps
    // its break in the key of the groove.
    breakLine.transpose = r.breakTranspose;
    DrumPattern breakBeat = beat;
    for (int row : { kick, snare, clap, cymbal })
        clearRow (breakBeat, row);
    // With kick, snare, clap and cymbal gone the break could have no step at all, for a beat that
    // held only those rows; then closed hats on every other step go in so A3 still keeps time.
    // active is atomic, hence load().
    if (! std::any_of (breakBeat.steps.begin(), breakBeat.steps.end(),
                       [] (const auto& row) { return std::any_of (row.begin(), row.end(), [] (const DrumStep& s) { return s.active.load(); }); }))
        typeRow (breakBeat, closedHat, "x.x.x.x.x.x.x.x.");
    setPattern (bank, 2, breakLine, breakBeat);

    // A4, the peak: the groove varied, a cymbal on the one and a fill into the next bar.
    SynthPattern peak = groove;
    // Its own seeds, so the peak's line and beat differ from the break's though both start from
    // the groove.
    BassLineGenerator::mutate (peak, r.bass, r.seed * 131u + 4u, 3);
    DrumPattern peakBeat = beat;
    DrumGenerator::mutate (peakBeat, r.seed * 137u + 5u, 3);
    // Set after the mutation, so step 0 of the cymbal always plays at full level whatever the
    // mutation did.
    peakBeat.steps[cymbal][0].active = true;
    peakBeat.steps[cymbal][0].level = 1.0f;

    const juce::String fill (r.fill);
    // Compared as text; "none" or any name not matched here gives no fill, leaving only the
    // cymbal.
    if (fill == "snare")
    {
        for (int step : { 12, 13, 14, 15 })
        {
            auto& cell = peakBeat.steps[snare][(size_t) step];
            cell.active = true;
            // Snare on the last four steps, rising 0.6, 0.7, 0.8 over steps 12 to 14, with step 15
            // at full level.
            cell.level = step == 15 ? 1.0f : 0.6f + 0.1f * (float) (step - 12);
        }
        // Ratchet 2 on the last hit.
        peakBeat.steps[snare][15].ratchet = 2;
    }
    else if (fill == "toms" || fill == "congas")
    {
        // High tom twice, then mid, then low over steps 12 to 15, all at 0.9.
        const std::pair<int, int> hits[] = { { highTom, 12 }, { highTom, 13 }, { midTom, 14 }, { lowTom, 15 } };
        for (const auto& [row, step] : hits)
        {
            auto& cell = peakBeat.steps[(size_t) row][(size_t) step];
            cell.active = true;
            cell.level = 0.9f;
        }
        // Both fills use the same hits: the three tom rows switch to their other voice for
        // "congas" and back for "toms", which for "toms" also clears any bit the recipe set on
        // those rows, in A4 only.
        for (int row : { lowTom, midTom, highTom })
            peakBeat.setPlaysOtherVoice (row, fill == "congas");
    }
    setPattern (bank, 3, peak, peakBeat);

    // Entries 0 to 3 name the four patterns written above.
    bank.setChain (r.song);
}

void set (juce::RangedAudioParameter& parameter, float value)
{
    // Parameters take normalised values, so the plain value goes through the parameter's own range
    // first; a bpm of 122 becomes its position between the ends of the bpm range.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

void applySound (const Recipe& r, OndrelProcessor& processor, float masterVolume)
{
    // Every field of the recipe is written, defaults included, so a preset does not rest on the
    // values the processor starts with.
    const auto& p = processor.parameterRefs;
    set (p.bpm, r.bpm);
    set (p.swing, r.swing);
    // Choices go in as their index cast to float: wave 3 is the last waveform choice, and
    // delayTime works the same way.
    set (p.oscWaveform, (float) r.wave);
    set (p.oscTune, r.tune);
    set (p.oscPulseWidth, r.pulseWidth);
    set (p.filterCutoff, r.cutoff);
    set (p.filterResonance, r.resonance);
    set (p.filterEnvMod, r.envMod);
    set (p.filterDrive, r.drive);
    set (p.envAttack, r.attack);
    set (p.envDecay, r.decay);
    set (p.envSustain, r.sustain);
    set (p.envRelease, r.release);
    set (p.accentLevel, r.accent);
    set (p.slideTime, r.slideTime);
    set (p.synthDist, r.distortion);
    set (p.reverbSize, r.reverbSize);
    set (p.reverbDamp, r.reverbDamp);
    set (p.delayTime, (float) r.delayTime);
    set (p.delayFeedback, r.delayFeedback);
    // The only value not from the recipe: findMasterVolume searches for it.
    set (p.masterVolume, masterVolume);

    // Strip i of the recipe goes to strip i of the processor, in Strip order.
    for (size_t i = 0; i < r.mix.size(); ++i)
    {
        const auto& strip = p.strips[i];
        set (strip.volume, r.mix[i].volume);
        set (strip.pan, r.mix[i].pan);
        set (strip.reverbSend, r.mix[i].reverb);
        set (strip.delaySend, r.mix[i].delay);
    }

    // kit[i] goes to drumVoices[i] in Voice order; only voices with a tone parameter get their
    // tone written.
    for (size_t i = 0; i < r.kit.size(); ++i)
    {
        const auto& voice = p.drumVoices[i];
        set (voice.tune, r.kit[i].tune);
        set (voice.decay, r.kit[i].decay);
        set (voice.level, r.kit[i].level);
        if (voice.tone != nullptr)
            set (*voice.tone, r.kit[i].tone);
    }
}

juce::ValueTree build (const Recipe& r, float masterVolume)
{
    // A newly built processor on each call, so each round of the loudness search and the final
    // save start from the same state.
    OndrelProcessor processor;
    applySound (r, processor, masterVolume);
    auto& engine = processor.getEngine();
    // Sound first, then the four patterns and the chain, then song mode with A2 selected; the
    // state tree taken last holds all of it and is what gets rendered and saved.
    writePatterns (r, engine.getPatternBank());
    engine.getSongPlayer().setMode (PlayMode::Song);
    engine.getSongPlayer().selectPattern (1);
    return processor.createStateTree();
}

// The recipes ------------------------------------------------------------------------------------------------------

Recipe house (const char* name, float bpm, uint32_t seed, int root)
{
    // House defaults; recipes() copies this and edits it for each preset.
    Recipe r;
    r.style = "House";
    r.name = name;
    r.bpm = bpm;
    r.swing = 56.0f;
    r.seed = seed;
    // Octave drops to 1 from root 7 upward: root 9 gives octave 1, root 5 octave 2. Settings
    // fields not named here keep their defaults.
    r.bass = { .scale = Scale::minor, .root = root, .octave = root < 7 ? 2 : 1, .octaves = 1, .density = 55, .accents = 25, .slides = 15 };
    r.beat = { .style = Beat::fourOnTheFloor, .density = 45 };
    // Open hats on the off-beat eighths and a clap on steps 4 and 12, typed over the generated
    // four on the floor.
    r.rows = { { openHat, "..x...x...x...x." }, { clap, "....X.......X..." } };
    r.cutoff = 420.0f;
    r.resonance = 0.45f;
    r.envMod = 0.45f;
    r.decay = 0.35f;
    r.sustain = 0.15f;
    r.kit[kickVoice] = { -1.0f, 0.55f, 0.0f, 0.45f };
    r.kit[clapVoice] = { 0.0f, 0.55f, -2.0f, 0.5f };
    r.kit[openHatVoice] = { 0.0f, 0.4f, -1.0f, 0.55f };
    r.kit[closedHatVoice] = { 0.0f, 0.45f, -1.0f, 0.6f };
    r.mix[synthStrip] = { -2.0f, 0.0f, 0.05f, 0.15f };
    r.mix[hatsStrip] = { -1.0f, 0.2f, 0.05f, 0.0f };
    r.mix[clapStrip] = { -2.0f, 0.0f, 0.25f, 0.0f };
    r.mix[percStrip] = { -4.0f, -0.3f, 0.15f, 0.1f };
    r.mix[tomsStrip] = { -3.0f, -0.2f, 0.15f, 0.0f };
    r.reverbSize = 0.55f;
    r.delayFeedback = 0.35f;
    // Fourteen bars, ending on A2 and A4 once more.
    r.song = { 0, 0, 1, 1, 1, 3, 2, 2, 1, 1, 1, 3, 1, 3 };
    r.loudness = -10.5;
    return r;
}

Recipe techno (const char* name, float bpm, uint32_t seed, int root)
{
    Recipe r;
    r.style = "Techno";
    r.name = name;
    r.bpm = bpm;
    r.swing = 50.0f;
    r.seed = seed;
    // Octave 1 from root 5 upward, a lower threshold than house: root 5 gives octave 1.
    r.bass = { .scale = Scale::phrygian, .root = root, .octave = root < 5 ? 2 : 1, .octaves = 1, .density = 65, .accents = 35, .slides = 20 };
    r.beat = { .style = Beat::fourOnTheFloor, .density = 65 };
    // The kick is typed as well, so it sits on steps 0, 4, 8 and 12 in every pattern that keeps
    // the kick row, whatever the generator chose.
    r.rows = { { kick, "X...X...X...X..." }, { openHat, "..x...x...x...x." }, { rim, "...x..x....x..x." } };
    r.cutoff = 330.0f;
    r.resonance = 0.7f;
    r.envMod = 0.65f;
    r.decay = 0.25f;
    r.distortion = 0.25f;
    r.kit[kickVoice] = { -2.0f, 0.7f, 0.0f, 0.55f };
    r.kit[closedHatVoice] = { 0.0f, 0.3f, -2.0f, 0.7f };
    r.kit[openHatVoice] = { 0.0f, 0.45f, -2.0f, 0.6f };
    r.kit[rimshotVoice] = { 0.0f, 0.4f, -6.0f, 0.5f };
    r.kit[clapVoice] = { -1.0f, 0.6f, -3.0f, 0.45f };
    r.mix[synthStrip] = { -3.0f, 0.0f, 0.1f, 0.2f };
    r.mix[hatsStrip] = { -1.0f, 0.15f, 0.05f, 0.0f };
    r.mix[percStrip] = { -5.0f, -0.35f, 0.2f, 0.25f };
    r.mix[clapStrip] = { -3.0f, 0.0f, 0.35f, 0.0f };
    r.reverbSize = 0.7f;
    r.reverbDamp = 0.4f;
    r.delayTime = dottedEighth;
    r.delayFeedback = 0.45f;
    // The break keeps the groove's key.
    r.breakTranspose = 0;
    r.song = { 0, 0, 0, 0, 1, 1, 1, 3, 2, 2, 1, 1, 1, 3, 1, 3 };
    r.loudness = -9.5;
    return r;
}

Recipe minimal (const char* name, float bpm, uint32_t seed, int root)
{
    Recipe r;
    r.style = "Minimal";
    r.name = name;
    r.bpm = bpm;
    r.swing = 53.0f;
    r.seed = seed;
    r.bass = { .scale = Scale::minorPentatonic, .root = root, .octave = root < 7 ? 2 : 1, .octaves = 1, .density = 40, .accents = 20, .slides = 10 };
    r.beat = { .style = Beat::sparse, .density = 55 };
    r.rows = { { kick, "X...X...X...X..." }, { closedHat, "..x...x...x...xo" } };
    // Only the rim row's bit, 512; presets that add their own with |= keep it.
    r.otherVoiceRows = 1 << rim; // claves
    r.wave = pulse;
    r.pulseWidth = 0.35f;
    r.cutoff = 600.0f;
    r.resonance = 0.35f;
    r.envMod = 0.35f;
    r.decay = 0.15f;
    r.release = 0.05f;
    r.kit[kickVoice] = { 0.0f, 0.35f, 0.0f, 0.35f };
    r.kit[closedHatVoice] = { 1.0f, 0.25f, -2.0f, 0.65f };
    r.kit[rimshotVoice] = { 2.0f, 0.3f, -5.0f, 0.5f };
    r.kit[clavesVoice] = { 0.0f, 0.4f, -8.0f, 0.5f };
    r.kit[cowbellVoice] = { -2.0f, 0.3f, -10.0f, 0.4f };
    r.kit[clapVoice] = { 1.0f, 0.35f, -4.0f, 0.6f };
    r.mix[synthStrip] = { -2.0f, 0.0f, 0.0f, 0.1f };
    r.mix[percStrip] = { -4.0f, 0.35f, 0.2f, 0.35f };
    r.mix[hatsStrip] = { -1.0f, -0.25f, 0.05f, 0.1f };
    r.mix[clapStrip] = { -3.0f, 0.1f, 0.3f, 0.15f };
    r.reverbSize = 0.45f;
    r.reverbDamp = 0.6f;
    r.delayTime = dottedEighth;
    r.delayFeedback = 0.5f;
    r.breakTranspose = 7;
    // No fill, so A4 differs from the groove only by mutation and the cymbal on step 0.
    r.fill = "none";
    r.song = { 0, 0, 1, 1, 1, 1, 2, 2, 1, 1, 3, 3 };
    r.loudness = -11.0;
    return r;
}

Recipe electro (const char* name, float bpm, uint32_t seed, int root)
{
    Recipe r;
    r.style = "Electro";
    r.name = name;
    r.bpm = bpm;
    r.swing = 52.0f;
    r.seed = seed;
    // Two octaves for the line, and no typed rows: the electro beat is the generator's alone
    // unless a preset adds one.
    r.bass = { .scale = Scale::dorian, .root = root, .octave = root < 5 ? 2 : 1, .octaves = 2, .density = 55, .accents = 30, .slides = 25 };
    r.beat = { .style = Beat::electro, .density = 50 };
    r.wave = square;
    r.cutoff = 700.0f;
    r.resonance = 0.5f;
    r.envMod = 0.5f;
    r.decay = 0.3f;
    r.sustain = 0.25f;
    r.slideTime = 0.08f;
    r.kit[kickVoice] = { -3.0f, 0.8f, 0.0f, 0.3f };
    r.kit[snareVoice] = { 1.0f, 0.45f, -2.0f, 0.6f };
    r.kit[clapVoice] = { 0.0f, 0.5f, -2.0f, 0.5f };
    r.kit[cowbellVoice] = { 0.0f, 0.45f, -9.0f, 0.5f };
    r.kit[closedHatVoice] = { 0.0f, 0.35f, -2.0f, 0.6f };
    r.mix[synthStrip] = { -2.0f, 0.0f, 0.05f, 0.1f };
    r.mix[snareStrip] = { -2.0f, 0.05f, 0.2f, 0.0f };
    r.mix[clapStrip] = { -3.0f, -0.05f, 0.3f, 0.05f };
    r.mix[hatsStrip] = { -1.0f, 0.3f, 0.0f, 0.0f };
    r.mix[tomsStrip] = { -3.0f, -0.3f, 0.2f, 0.1f };
    r.mix[percStrip] = { -5.0f, 0.4f, 0.1f, 0.2f };
    r.reverbSize = 0.5f;
    r.delayTime = eighth;
    r.delayFeedback = 0.3f;
    r.breakTranspose = -2;
    r.fill = "toms";
    r.song = { 0, 0, 1, 1, 1, 3, 2, 2, 1, 1, 3, 3 };
    r.loudness = -10.5;
    return r;
}

Recipe breakbeat (const char* name, float bpm, uint32_t seed, int root)
{
    Recipe r;
    r.style = "Breakbeat";
    r.name = name;
    r.bpm = bpm;
    r.swing = 54.0f;
    r.seed = seed;
    r.bass = { .scale = Scale::minorPentatonic, .root = root, .octave = root < 5 ? 2 : 1, .octaves = 2, .density = 50, .accents = 30, .slides = 15 };
    r.beat = { .style = Beat::breakbeat, .density = 60 };
    r.cutoff = 550.0f;
    r.resonance = 0.5f;
    r.envMod = 0.55f;
    r.decay = 0.3f;
    r.distortion = 0.2f;
    r.kit[kickVoice] = { -1.0f, 0.5f, 0.0f, 0.55f };
    r.kit[snareVoice] = { 2.0f, 0.5f, 0.0f, 0.65f };
    r.kit[closedHatVoice] = { 0.0f, 0.4f, -1.0f, 0.55f };
    r.kit[openHatVoice] = { 0.0f, 0.5f, -2.0f, 0.5f };
    r.kit[cymbalVoice] = { 0.0f, 0.5f, -8.0f, 0.5f };
    r.mix[synthStrip] = { -3.0f, 0.0f, 0.05f, 0.1f };
    r.mix[snareStrip] = { -1.0f, 0.0f, 0.2f, 0.0f };
    r.mix[hatsStrip] = { -1.0f, 0.25f, 0.05f, 0.0f };
    r.mix[tomsStrip] = { -3.0f, -0.25f, 0.15f, 0.0f };
    r.mix[cymbalStrip] = { -6.0f, -0.2f, 0.2f, 0.0f };
    r.reverbSize = 0.5f;
    r.reverbDamp = 0.45f;
    r.delayTime = eighth;
    r.delayFeedback = 0.3f;
    r.breakTranspose = 3;
    r.fill = "snare";
    r.song = { 0, 0, 1, 1, 1, 3, 2, 2, 1, 1, 1, 3, 1, 3 };
    r.loudness = -9.5;
    return r;
}

Recipe dub (const char* name, float bpm, uint32_t seed, int root)
{
    Recipe r;
    r.style = "Dub";
    r.name = name;
    r.bpm = bpm;
    r.swing = 55.0f;
    r.seed = seed;
    // Octave 1 for every root.
    r.bass = { .scale = Scale::minor, .root = root, .octave = 1, .octaves = 1, .density = 35, .accents = 15, .slides = 10 };
    r.beat = { .style = Beat::sparse, .density = 50 };
    r.rows = { { kick, "X.......X......." }, { rim, "....x.......x..." } };
    r.wave = sine;
    r.cutoff = 260.0f;
    r.resonance = 0.2f;
    r.envMod = 0.25f;
    r.decay = 1.2f;
    r.sustain = 0.55f;
    r.release = 0.25f;
    r.accent = 0.3f;
    r.slideTime = 0.12f;
    r.kit[kickVoice] = { -3.0f, 0.75f, 0.0f, 0.35f };
    r.kit[rimshotVoice] = { -1.0f, 0.5f, -4.0f, 0.45f };
    r.kit[closedHatVoice] = { -1.0f, 0.4f, -3.0f, 0.45f };
    r.kit[snareVoice] = { -2.0f, 0.6f, -3.0f, 0.4f };
    r.mix[synthStrip] = { 0.0f, 0.0f, 0.05f, 0.05f };
    r.mix[snareStrip] = { -3.0f, 0.1f, 0.35f, 0.3f };
    r.mix[hatsStrip] = { -2.0f, 0.3f, 0.15f, 0.2f };
    r.mix[percStrip] = { -4.0f, -0.3f, 0.4f, 0.55f };
    r.mix[clapStrip] = { -4.0f, 0.0f, 0.45f, 0.4f };
    r.reverbSize = 0.85f;
    r.reverbDamp = 0.55f;
    r.delayTime = dottedQuarter;
    r.delayFeedback = 0.6f;
    r.breakTranspose = 5;
    r.fill = "none";
    // Eight bars.
    r.song = { 0, 0, 1, 1, 2, 1, 3, 1 };
    r.loudness = -12.0;
    return r;
}

std::vector<Recipe> recipes()
{
    std::vector<Recipe> all;
    // Takes the style's recipe by value, lets the preset's lambda change it and stores it, so
    // presets come out in the order written here. A lambda that assigns rows, song or
    // otherVoiceRows replaces the style's value, while push_back and |= add to it.
    const auto add = [&all] (Recipe r, const std::function<void (Recipe&)>& edit)
    {
        edit (r);
        all.push_back (std::move (r));
    };

    // House: 118 to 126 BPM, swung sixteenths, four on the floor with open hats on the off-beats.
    add (house ("Deep Pulse", 122.0f, 101, 9), [] (Recipe& r) {
        r.swing = 57.0f;
        r.cutoff = 360.0f;
        r.resonance = 0.55f;
        r.sustain = 0.2f;
        r.rows.push_back ({ lowTom, "......x.......x." });
        // The low tom hits play as the low conga; the congas fill then switches all three tom rows
        // in A4.
        r.otherVoiceRows = 1 << lowTom;
        r.kit[lowCongaVoice] = { -2.0f, 0.5f, -4.0f, 0.4f };
        r.fill = "congas";
    });
    add (house ("Warehouse Sunday", 124.0f, 102, 5), [] (Recipe& r) {
        r.wave = square;
        r.cutoff = 520.0f;
        r.envMod = 0.55f;
        r.decay = 0.25f;
        // Replaces whatever the generator put in the closed-hat row.
        r.rows.push_back ({ closedHat, "x.xxx.xxx.xxx.xx" });
        r.kit[closedHatVoice] = { 0.0f, 0.3f, -3.0f, 0.65f };
        r.swing = 55.0f;
    });
    add (house ("Velvet Room", 120.0f, 103, 2), [] (Recipe& r) {
        r.bass.scale = Scale::dorian;
        r.wave = pulse;
        r.pulseWidth = 0.3f;
        r.cutoff = 800.0f;
        r.resonance = 0.3f;
        r.sustain = 0.4f;
        r.release = 0.2f;
        r.swing = 58.0f;
        r.reverbSize = 0.7f;
        r.rows.push_back ({ cowbell, "x.x.x.x.x.x.x.x." });
        r.otherVoiceRows = 1 << cowbell;
        r.kit[maracasVoice] = { 0.0f, 0.4f, -9.0f, 0.5f };
        r.mix[synthStrip] = { -2.0f, 0.0f, 0.15f, 0.1f };
    });
    add (house ("Jack Track", 125.0f, 104, 7), [] (Recipe& r) {
        r.resonance = 0.7f;
        r.envMod = 0.7f;
        r.accent = 0.7f;
        r.bass.slides = 25;
        r.bass.accents = 35;
        r.swing = 54.0f;
        r.rows.push_back ({ snare, "....x.......x..." });
        r.rows.push_back ({ rim, "..x..x....x..x.." });
        r.kit[rimshotVoice] = { 1.0f, 0.4f, -6.0f, 0.55f };
        r.kit[snareVoice] = { 0.0f, 0.4f, -5.0f, 0.55f };
    });
    add (house ("Late Train", 121.0f, 105, 0), [] (Recipe& r) {
        r.wave = sine;
        r.distortion = 0.3f;
        r.cutoff = 900.0f;
        r.bass.density = 45;
        r.delayTime = quarter;
        r.delayFeedback = 0.5f;
        r.mix[synthStrip] = { -1.0f, 0.0f, 0.05f, 0.25f };
        r.swing = 55.0f;
        r.breakTranspose = 7;
    });
    add (house ("Garage Steps", 126.0f, 106, 4), [] (Recipe& r) {
        r.swing = 62.0f;
        r.wave = square;
        r.cutoff = 650.0f;
        // Assigning replaces the style's open-hat and clap rows with this full set of five.
        r.rows = { { kick, "X......X..X....." }, { snare, "....X.......X..." }, { clap, "....x.......x..." },
                   { closedHat, "..x...x...x...x." }, { openHat, "......x.......x." } };
        r.kit[kickVoice] = { 0.0f, 0.5f, 0.0f, 0.55f };
        r.kit[snareVoice] = { 1.0f, 0.45f, -2.0f, 0.65f };
        // Ten bars with a single A3.
        r.song = { 0, 0, 1, 1, 1, 3, 2, 1, 1, 3 };
    });
    add (house ("Glass Floor", 123.0f, 107, 11), [] (Recipe& r) {
        r.wave = pulse;
        r.pulseWidth = 0.2f;
        r.cutoff = 1200.0f;
        r.resonance = 0.4f;
        r.decay = 0.18f;
        r.sustain = 0.0f;
        r.accent = 0.6f;
        r.rows.push_back ({ cymbal, "x.x.x.x.x.x.x.x." });
        r.kit[cymbalVoice] = { 2.0f, 0.2f, -12.0f, 0.7f };
        r.kit[closedHatVoice] = { 0.0f, 0.4f, -2.0f, 0.8f };
        r.mix[cymbalStrip] = { -4.0f, -0.3f, 0.1f, 0.0f };
    });
    add (house ("Loft Party", 119.0f, 108, 10), [] (Recipe& r) {
        r.distortion = 0.1f;
        r.cutoff = 450.0f;
        r.swing = 57.0f;
        r.reverbSize = 0.62f;
        r.rows.push_back ({ midTom, "..x.....x.x....." });
        r.rows.push_back ({ highTom, ".....x.....x..x." });
        // Both bits at once: 64 | 128 = 192.
        r.otherVoiceRows = (1 << midTom) | (1 << highTom);
        r.kit[midCongaVoice] = { 0.0f, 0.5f, -5.0f, 0.5f };
        r.kit[highCongaVoice] = { 1.0f, 0.45f, -6.0f, 0.5f };
        r.fill = "congas";
    });

    // Techno: 126 to 140 BPM, straight, a driving kick, sixteenth hats and percussion in the echo.
    add (techno ("Concrete", 132.0f, 201, 5), [] (Recipe& r) {
        r.cutoff = 280.0f;
        r.resonance = 0.75f;
        r.distortion = 0.35f;
        r.kit[kickVoice] = { -3.0f, 0.75f, 0.0f, 0.6f };
    });
    add (techno ("Night Shift", 130.0f, 202, 9), [] (Recipe& r) {
        r.wave = square;
        r.cutoff = 400.0f;
        r.resonance = 0.6f;
        r.decay = 0.2f;
        r.distortion = 0.15f;
        r.rows.push_back ({ closedHat, "x.x.x.x.x.x.x.x." });
        r.rows.push_back ({ cymbal, "..x...x...x...x." });
        r.kit[cymbalVoice] = { 0.0f, 0.25f, -12.0f, 0.6f };
    });
    add (techno ("Pressure Drop", 134.0f, 203, 2), [] (Recipe& r) {
        r.distortion = 0.5f;
        r.drive = 3.0f;
        r.cutoff = 220.0f;
        r.resonance = 0.5f;
        r.envMod = 0.8f;
        r.kit[kickVoice] = { -2.0f, 0.65f, 0.0f, 0.7f };
        // The toms fill switches the tom rows back to toms in A4, and the three tom voices are
        // shaped for it.
        r.fill = "toms";
        r.kit[lowTomVoice] = { -3.0f, 0.6f, -3.0f, 0.5f };
        r.kit[midTomVoice] = { -3.0f, 0.6f, -3.0f, 0.5f };
        r.kit[highTomVoice] = { -3.0f, 0.6f, -3.0f, 0.5f };
    });
    add (techno ("Acid Rain", 136.0f, 204, 4), [] (Recipe& r) {
        r.resonance = 0.88f;
        r.envMod = 0.8f;
        r.cutoff = 250.0f;
        r.accent = 0.8f;
        r.bass.slides = 35;
        r.bass.accents = 45;
        r.delayTime = dottedEighth;
        r.delayFeedback = 0.5f;
        r.mix[synthStrip] = { -4.0f, 0.0f, 0.1f, 0.3f };
        r.distortion = 0.3f;
    });
    add (techno ("Hypnotic", 128.0f, 205, 0), [] (Recipe& r) {
        r.wave = pulse;
        r.pulseWidth = 0.25f;
        r.cutoff = 500.0f;
        r.resonance = 0.65f;
        r.bass.density = 75;
        r.bass.accents = 25;
        // Replaces techno's rows, with the rim on every third step, 0 to 15.
        r.rows = { { kick, "X...X...X...X..." }, { rim, "x..x..x..x..x..x" }, { openHat, "..x...x...x...x." } };
        r.delayTime = eighth;
        r.delayFeedback = 0.55f;
        r.distortion = 0.1f;
    });
    add (techno ("Steel Grid", 138.0f, 206, 7), [] (Recipe& r) {
        r.wave = square;
        r.distortion = 0.3f;
        r.cutoff = 350.0f;
        r.rows.push_back ({ closedHat, "xxxxxxxxxxxxxxxx" });
        r.rows.push_back ({ clap, "....x.......x..." });
        r.kit[closedHatVoice] = { 1.0f, 0.2f, -4.0f, 0.75f };
        // Fourteen bars: A3 comes later than in the style's song.
        r.song = { 0, 0, 1, 1, 1, 3, 1, 1, 2, 2, 1, 3, 1, 3 };
    });
    add (techno ("Bleach", 135.0f, 207, 1), [] (Recipe& r) {
        r.swing = 51.0f;
        r.resonance = 0.82f;
        r.envMod = 0.7f;
        r.cutoff = 300.0f;
        r.distortion = 0.4f;
        r.bass.scale = Scale::minor;
        r.bass.slides = 30;
        r.kit[kickVoice] = { -1.0f, 0.6f, 0.0f, 0.5f };
    });
    add (techno ("Tunnel Vision", 127.0f, 208, 11), [] (Recipe& r) {
        r.wave = sine;
        r.drive = 4.0f;
        r.distortion = 0.6f;
        r.cutoff = 180.0f;
        r.decay = 0.35f;
        r.kit[kickVoice] = { -4.0f, 0.85f, 0.0f, 0.4f };
        r.reverbSize = 0.85f;
        r.mix[percStrip] = { -5.0f, -0.35f, 0.45f, 0.25f };
        r.breakTranspose = -2;
    });

    // Minimal: 120 to 128 BPM, short clicks and small percussion, a few plucked notes, much room between them.
    add (minimal ("Click Track", 124.0f, 301, 9), [] (Recipe& r) {
        r.rows.push_back ({ rim, "..x...x..x....x." });
        r.cutoff = 620.0f;
        r.decay = 0.14f;
        r.swing = 54.0f;
    });
    add (minimal ("Micro Dust", 122.0f, 302, 2), [] (Recipe& r) {
        r.wave = sine;
        r.decay = 0.1f;
        r.cutoff = 900.0f;
        r.rows.push_back ({ cowbell, "x.x.x.x.x.x.x.x." });
        // |= keeps the style's rim bit, so both rows play their other voice: 512 | 1024.
        r.otherVoiceRows |= 1 << cowbell;
        r.kit[maracasVoice] = { 0.0f, 0.3f, -10.0f, 0.5f };
    });
    add (minimal ("Small Hours", 125.0f, 311, 5), [] (Recipe& r) {
        r.wave = square;
        r.cutoff = 350.0f;
        r.resonance = 0.5f;
        r.bass.density = 35;
        r.delayTime = dottedQuarter;
        r.mix[synthStrip] = { -2.0f, 0.0f, 0.05f, 0.25f };
    });
    add (minimal ("Rubber Band", 123.0f, 304, 0), [] (Recipe& r) {
        r.wave = saw;
        r.cutoff = 300.0f;
        r.resonance = 0.75f;
        r.envMod = 0.7f;
        r.decay = 0.12f;
        r.bass.slides = 30;
        r.slideTime = 0.09f;
    });
    add (minimal ("Pin Drop", 126.0f, 305, 7), [] (Recipe& r) {
        r.pulseWidth = 0.15f;
        r.cutoff = 1500.0f;
        r.resonance = 0.2f;
        r.decay = 0.08f;
        r.kit[closedHatVoice] = { 2.0f, 0.2f, -2.0f, 0.85f };
        r.rows.push_back ({ rim, "...x.....x....x." });
    });
    add (minimal ("Glass Beads", 121.0f, 306, 4), [] (Recipe& r) {
        r.wave = sine;
        r.reverbSize = 0.6f;
        r.rows.push_back ({ highTom, "..x...x..x...x.." });
        // |= again: the rim bit stays and the high tom joins it.
        r.otherVoiceRows |= 1 << highTom;
        r.kit[highCongaVoice] = { 3.0f, 0.35f, -6.0f, 0.5f };
        r.mix[tomsStrip] = { -3.0f, 0.3f, 0.25f, 0.2f };
    });
    add (minimal ("Thin Air", 127.0f, 307, 11), [] (Recipe& r) {
        r.wave = square;
        r.cutoff = 450.0f;
        r.sustain = 0.3f;
        r.swing = 50.0f;
        r.bass.scale = Scale::phrygian;
        r.rows.push_back ({ openHat, "..x.......x....." });
        r.rows.push_back ({ clap, "....x.......x..." });
    });
    add (minimal ("Dot Matrix", 128.0f, 308, 8), [] (Recipe& r) {
        r.pulseWidth = 0.5f;
        r.cutoff = 700.0f;
        r.resonance = 0.55f;
        r.bass.density = 50;
        r.rows.push_back ({ rim, "x..x..x...x..x.." });
        r.delayTime = sixteenth;
    });

    // Electro: 110 to 130 BPM, broken machine kicks, handclaps, a bass that bounces over two octaves.
    add (electro ("Robot Funk", 118.0f, 401, 4), [] (Recipe& r) {
        r.cutoff = 650.0f;
        r.resonance = 0.55f;
        r.decay = 0.28f;
        r.slideTime = 0.1f;
        r.accent = 0.6f;
    });
    add (electro ("Cold Wave", 124.0f, 402, 9), [] (Recipe& r) {
        r.wave = saw;
        r.cutoff = 450.0f;
        r.resonance = 0.65f;
        r.distortion = 0.15f;
        r.sustain = 0.1f;
        r.reverbSize = 0.65f;
    });
    add (electro ("Orbit Funk", 114.0f, 403, 7), [] (Recipe& r) {
        r.sustain = 0.4f;
        r.bass.slides = 35;
        r.rows.push_back ({ cowbell, "x..x..x...x.x..." });
        r.swing = 54.0f;
    });
    add (electro ("Circuit Breaker", 127.0f, 404, 2), [] (Recipe& r) {
        r.wave = pulse;
        r.pulseWidth = 0.25f;
        r.cutoff = 900.0f;
        // The congas fill switches the tom rows to their other voices in A4, so all three conga
        // voices are shaped.
        r.fill = "congas";
        r.kit[lowCongaVoice] = { 0.0f, 0.5f, -3.0f, 0.5f };
        r.kit[midCongaVoice] = { 0.0f, 0.5f, -3.0f, 0.5f };
        r.kit[highCongaVoice] = { 0.0f, 0.5f, -3.0f, 0.5f };
    });
    add (electro ("Neon Grid", 120.0f, 405, 0), [] (Recipe& r) {
        r.wave = saw;
        r.cutoff = 600.0f;
        r.envMod = 0.7f;
        r.bass.accents = 40;
    });
    add (electro ("Data Stream", 129.0f, 406, 6), [] (Recipe& r) {
        r.bass.density = 70;
        // Back to one octave from electro's two.
        r.bass.octaves = 1;
        r.rows.push_back ({ closedHat, "xxxxxxxxxxxxxxxx" });
        r.kit[closedHatVoice] = { 0.0f, 0.25f, -4.0f, 0.65f };
        r.swing = 50.0f;
    });
    add (electro ("Chrome Legs", 112.0f, 407, 10), [] (Recipe& r) {
        r.wave = sine;
        r.distortion = 0.4f;
        r.decay = 0.6f;
        r.sustain = 0.4f;
        r.kit[kickVoice] = { -4.0f, 0.9f, 0.0f, 0.25f };
    });
    add (electro ("Laser Tag", 122.0f, 408, 1), [] (Recipe& r) {
        r.wave = pulse;
        r.pulseWidth = 0.15f;
        r.cutoff = 1100.0f;
        r.resonance = 0.6f;
        r.mix[clapStrip] = { -3.0f, -0.1f, 0.3f, 0.3f };
        r.delayTime = dottedEighth;
    });

    // Breakbeat: 126 to 140 BPM, the kick and snare off the grid of the beat, hats and toms rolling round them.
    add (breakbeat ("Broken Glass", 132.0f, 501, 4), [] (Recipe& r) {
        r.cutoff = 500.0f;
        r.resonance = 0.6f;
        r.kit[closedHatVoice] = { 1.0f, 0.35f, -1.0f, 0.7f };
        r.mix[hatsStrip] = { -1.0f, 0.3f, 0.1f, 0.05f };
    });
    add (breakbeat ("Skate Park", 128.0f, 502, 9), [] (Recipe& r) {
        r.wave = square;
        r.distortion = 0.3f;
        r.swing = 56.0f;
    });
    add (breakbeat ("Rave Signal", 136.0f, 503, 5), [] (Recipe& r) {
        r.resonance = 0.8f;
        r.envMod = 0.75f;
        r.distortion = 0.35f;
        r.mix[synthStrip] = { -3.0f, 0.0f, 0.2f, 0.15f };
        r.reverbSize = 0.7f;
    });
    add (breakbeat ("Block Party", 127.0f, 504, 7), [] (Recipe& r) {
        r.wave = sine;
        r.distortion = 0.5f;
        r.swing = 57.0f;
        r.rows.push_back ({ cowbell, "..x.....x.x....." });
        r.mix[percStrip] = { -5.0f, 0.3f, 0.1f, 0.1f };
    });
    add (breakbeat ("Rolling Hills", 134.0f, 505, 2), [] (Recipe& r) {
        r.wave = pulse;
        r.pulseWidth = 0.3f;
        r.fill = "congas";
        r.cutoff = 650.0f;
    });
    add (breakbeat ("Street Sweeper", 130.0f, 506, 0), [] (Recipe& r) {
        r.cutoff = 380.0f;
        r.distortion = 0.25f;
        r.kit[snareVoice] = { 3.0f, 0.45f, 0.0f, 0.75f };
    });
    add (breakbeat ("Funk Breaker", 126.0f, 507, 11), [] (Recipe& r) {
        r.wave = square;
        r.sustain = 0.3f;
        r.swing = 58.0f;
        r.bass.scale = Scale::dorian;
    });
    add (breakbeat ("Night Bus", 138.0f, 508, 6), [] (Recipe& r) {
        r.wave = sine;
        r.decay = 0.8f;
        r.sustain = 0.4f;
        r.reverbSize = 0.8f;
        r.bass.density = 40;
    });

    // Dub and slow: 70 to 112 BPM, a round bass with room to breathe, rimshots and chords of echo in a big room.
    add (dub ("Echo Chamber", 90.0f, 601, 7), [] (Recipe& r) {
        r.cutoff = 280.0f;
        r.decay = 1.0f;
        r.delayFeedback = 0.62f;
        r.reverbSize = 0.88f;
        r.rows.push_back ({ snare, "............x..." });
    });
    add (dub ("Slow Smoke", 84.0f, 602, 2), [] (Recipe& r) {
        r.wave = square;
        r.cutoff = 220.0f;
        r.delayTime = half;
        r.delayFeedback = 0.55f;
    });
    add (dub ("Deep Water", 96.0f, 603, 9), [] (Recipe& r) {
        r.delayTime = dottedEighth;
        r.delayFeedback = 0.65f;
        r.reverbDamp = 0.7f;
    });
    add (dub ("Heavy Air", 76.0f, 604, 4), [] (Recipe& r) {
        r.wave = saw;
        r.cutoff = 180.0f;
        r.resonance = 0.3f;
        r.decay = 1.6f;
        r.sustain = 0.6f;
        // Rows replaced: the kick on steps 0 and 10 and a snare on step 8, without dub's rim row.
        r.rows = { { kick, "X.........X....." }, { snare, "........x......." } };
    });
    add (dub ("Rain Season", 100.0f, 605, 0), [] (Recipe& r) {
        r.wave = pulse;
        r.pulseWidth = 0.4f;
        r.cutoff = 320.0f;
        r.rows.push_back ({ cowbell, "..x...x...x...x." });
        // Assigned, not or-ed, but dub sets no bits, so only the cowbell's is set.
        r.otherVoiceRows = 1 << cowbell;
        r.kit[maracasVoice] = { 0.0f, 0.5f, -8.0f, 0.5f };
    });
    add (dub ("Steppers", 108.0f, 606, 5), [] (Recipe& r) {
        r.rows = { { kick, "X...X...X...X..." }, { rim, "........x......." } };
        r.swing = 52.0f;
        r.delayTime = quarter;
    });
    add (dub ("Haze", 72.0f, 607, 11), [] (Recipe& r) {
        r.reverbSize = 0.95f;
        r.delayTime = quarter;
        r.delayFeedback = 0.7f;
        r.swing = 58.0f;
        // Six bars, shorter than dub's default song.
        r.song = { 0, 1, 1, 2, 1, 3 };
    });
    add (dub ("Sunken City", 92.0f, 608, 1), [] (Recipe& r) {
        r.wave = square;
        r.cutoff = 250.0f;
        r.envMod = 0.4f;
        r.decay = 0.9f;
        // The rim row plays its other voice, and the congas fill switches the tom rows in A4.
        r.otherVoiceRows = 1 << rim;
        r.kit[clavesVoice] = { -2.0f, 0.5f, -5.0f, 0.5f };
        r.fill = "congas";
    });

    return all;
}

// The master volume that brings the song to the recipe's loudness. The limiter flattens the top, so a few rounds.
float findMasterVolume (const Recipe& r, double& loudness)
{
    // Starts at 0 and renders at most four times. Each round adds the whole gap between target and
    // measured loudness to master, rounded to 0.1 and held within -24 to +6: target -10.5,
    // measured -13.2 moves master from 0 to 2.7, and a next measure of -10.8 moves it to 3.0.
    // Within 0.25 of the target ends the search.
    float master = 0.0f;
    for (int round = 0; round < 4; ++round)
    {
        // Each round builds a whole new processor at this master and renders its song.
        const auto render = SongRender::of (build (r, master));
        loudness = Loudness::integrated (render.audio, render.sampleRate);
        const auto error = r.loudness - loudness;
        if (std::abs (error) < 0.25)
            break;
        master = juce::jlimit (-24.0f, 6.0f, std::round ((master + (float) error) * 10.0f) / 10.0f);
    }
    return master;
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE stays initialised for the lifetime of this object, which spans every build, render and
    // save below.
    juce::ScopedJuceInitialiser_GUI juce;

    // The folder is required; exit code 2 is for wrong usage and 1 for a failed write.
    if (argc < 2)
    {
        std::cerr << "usage: ondrel-presets PRESETS_FOLDER [STYLE]\n";
        return 2;
    }

    // A relative folder is taken from the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Empty means every style; a given style matches case-insensitively, and one that matches no
    // recipe writes nothing and still exits 0.
    const juce::String onlyStyle = argc > 2 ? argv[2] : "";

    for (const auto& recipe : recipes())
    {
        if (onlyStyle.isNotEmpty() && ! recipe.style.equalsIgnoreCase (onlyStyle))
            continue;

        double loudness = 0.0;
        // loudness is filled by the search and used only for the report line.
        const auto master = findMasterVolume (recipe, loudness);
        const auto file = folder.getChildFile (recipe.style).getChildFile (recipe.name + PresetFile::extension);
        // Built once more at the chosen master and saved as folder/Style/Name plus the preset
        // extension. The first failed write ends the run; presets written before it stay.
        if (! PresetFile::save (build (recipe, master), file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }
        // One line per preset, the loudness to one decimal.
        std::cout << recipe.style << "/" << recipe.name << ": master " << master << " dB, "
                  << juce::String (loudness, 1) << " LUFS\n";
    }
    return 0;
}

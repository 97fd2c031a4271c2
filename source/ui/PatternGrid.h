#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// All 64 patterns as eight banks (rows A to H) of eight. A slot shows whether its synth half (green bar) and its drum
// half (orange bar) hold anything; the selected pattern is lit, the playing one framed in the playhead's yellow, and
// a selection waiting for the bar line framed faintly. A click selects.
class PatternGrid : public juce::Component
{
public:
    static constexpr int numPatterns = 64;
    static constexpr int headerHeight = 14;
    static constexpr int labelWidth = 16;

    struct Slot
    {
        bool synth = false;
        bool drums = false;
        bool inSong = false;
        juce::String name; // the user's name for it, shown beside its number (under it in a narrow slot)
        bool operator== (const Slot& other) const noexcept
        {
            return synth == other.synth && drums == other.drums && inSong == other.inSong && name == other.name;
        }
    };

    std::function<void (int)> onSelect;

    // Repaints only when something changed.
    void setState (const std::array<Slot, numPatterns>& slots, int selected, int playing, bool pending);

    const Slot& getSlot (int number) const noexcept { return slots[(size_t) number]; }
    int getSelected() const noexcept { return selected; }
    int getPlaying() const noexcept { return playing; }

    // The slot of a pattern number in local coordinates, and the number under a point (-1 outside the slots).
    juce::Rectangle<int> slotBounds (int number) const noexcept;
    int numberAt (juce::Point<int> position) const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    std::array<Slot, numPatterns> slots {};
    int selected = 0;
    int playing = -1;
    bool pending = false;
};

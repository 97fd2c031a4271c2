/*
 * Lays out and paints the transport bar's PATTERN control: a caption, a button with the selected
 * pattern's number over its user name, and the SONG toggle. The owner pushes state in through
 * show(), which only restyles and repaints, and clicks go back out through onOpen and
 * onToggleMode. setCompact hides the caption and the toggle and pins the pattern button to the
 * right end.
 */
#include "ui/PatternControl.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
// Room at the left for the PATTERN caption; paint draws it 4 px short of this so it stays clear of
// the button.
constexpr int captionWidth = 48;
constexpr int songWidth = 50;
// The pattern button's width when compact; being under 40 px, it always paints the number alone.
constexpr int compactWidth = 24;
} // namespace

PatternControl::PatternControl()
{
    patternButton.setColour (juce::TextButton::buttonColourId, Palette::panel);
    patternButton.setColour (juce::TextButton::buttonOnColourId, Palette::highlight);
    // Both text colours start equal so the toggle state never changes the text colour; show keeps
    // them equal too.
    patternButton.setColour (juce::TextButton::textColourOnId, Palette::synthAccent);
    patternButton.setColour (juce::TextButton::textColourOffId, Palette::synthAccent);
    patternButton.onClick = [this]
    {
        if (onOpen)
            onOpen();
    };
    addAndMakeVisible (patternButton);

    songButton.setTooltip ("Play the song instead of looping the pattern (from the next bar line)");
    songButton.setColour (juce::TextButton::buttonColourId, Palette::panel);
    songButton.setColour (juce::TextButton::buttonOnColourId, Palette::synthAccent);
    songButton.onClick = [this]
    {
        if (onToggleMode)
            onToggleMode();
    };
    addAndMakeVisible (songButton);
}

void PatternControl::show (const juce::String& number, const juce::String& userName, bool isPending, bool songMode,
                           bool songPending, bool browserOpen)
{
    // userName is a plain field the button does not watch, so a change to it alone needs this
    // explicit repaint.
    if (patternButton.getButtonText() != number || patternButton.userName != userName)
    {
        patternButton.setButtonText (number);
        patternButton.userName = userName;
        patternButton.repaint();
    }

    // For the tooltip: "A2" with the name "Intro" gives "A2 Intro", with no name just "A2".
    const auto label = userName.isEmpty() ? number : number + " " + userName;
    const auto nameColour = isPending ? Palette::playhead : Palette::synthAccent;
    patternButton.setColour (juce::TextButton::textColourOffId, nameColour);
    patternButton.setColour (juce::TextButton::textColourOnId, nameColour);
    // Lit while the patterns view is open; set without notification so this refresh reaches no
    // listeners.
    patternButton.setToggleState (browserOpen, juce::dontSendNotification);
    patternButton.setTooltip (isPending ? "Pattern " + label + " plays from the next bar line; click for all patterns and the song"
                                        : "Pattern " + label + " is being edited; click for all patterns and the song");

    songButton.setToggleState (songMode, juce::dontSendNotification);
    // A mode that waits for the bar line shows in the playhead colour, switched on or off.
    songButton.setColour (juce::TextButton::textColourOffId, songPending ? Palette::playhead : Palette::text);
    songButton.setColour (juce::TextButton::textColourOnId, songPending ? Palette::highlight : Palette::background);
}

void PatternControl::PatternButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground (g, *this, findColour (getToggleState() ? buttonOnColourId : buttonColourId), highlighted, down);
    // With no name, or too narrow for two lines, it paints like any text button.
    if (userName.isEmpty() || getWidth() < 40)
    {
        lf.drawButtonText (g, *this, highlighted, down);
        return;
    }

    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId));
    auto area = getLocalBounds().reduced (3, 2);
    g.setFont (makeFont (12.0f, true));
    // The number takes the upper half plus a pixel, bottom-aligned, and the name the rest on one
    // line, squeezed to 80 % width before it is cut: a 30 px high button leaves 26 px, 14 for the
    // number and 12 for the name.
    g.drawText (getButtonText(), area.removeFromTop (area.getHeight() / 2 + 1), juce::Justification::centredBottom, false);
    g.setFont (makeFont (smallestTextHeight));
    g.drawFittedText (userName, area, juce::Justification::centredTop, 1, 0.8f);
}

void PatternControl::setCompact (bool shouldBeCompact)
{
    if (compact == shouldBeCompact)
        return;

    compact = shouldBeCompact;
    songButton.setVisible (! compact);
    resized();
    repaint();
}

void PatternControl::paint (juce::Graphics& g)
{
    if (compact)
        return;

    g.setColour (Palette::text.withAlpha (0.7f));
    g.setFont (makeFont (smallestTextHeight));
    g.drawText ("PATTERN", 0, 0, captionWidth - 4, getHeight(), juce::Justification::centredRight, false);
}

void PatternControl::resized()
{
    auto area = getLocalBounds();
    if (compact)
    {
        patternButton.setBounds (area.removeFromRight (compactWidth));
        return;
    }

    // Caption at the left, SONG at the right and the pattern button between, each button inset 2
    // px on either side.
    area.removeFromLeft (captionWidth);
    songButton.setBounds (area.removeFromRight (songWidth).reduced (2, 0));
    patternButton.setBounds (area.reduced (2, 0));
}

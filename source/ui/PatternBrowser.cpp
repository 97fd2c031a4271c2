/*
 * Shows the pattern slots and the song arrangement and turns each button, grid pick, bar click or
 * typed name into a change of the song model. update is the one refresh: it reads the model and
 * pushes state into the grid, the strip, every toggle and enabled flag, the name box and the
 * status text. Each edit runs through EditHistory::performIn under a label, then refreshes through
 * update, patternsEdited or songEdited. cursor, the strip's selection and namedPattern are the
 * view's own state between calls. onClose, onSelectionChanged and onPatternsChanged tell the owner
 * after a refresh.
 */
#include "ui/PatternBrowser.h"

#include "ui/Fonts.h"
#include "ui/LabelStyle.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
// Only sets the look; the on colour shows once update sets the toggle state from the model, since
// the click handlers never set it themselves.
void styleToggle (juce::TextButton& button, const juce::String& tooltip)
{
    button.setTooltip (tooltip);
    button.setColour (juce::TextButton::buttonColourId, Palette::stepOff);
    button.setColour (juce::TextButton::buttonOnColourId, Palette::synthAccent);
}

// Shorthand for SongModel::patternName, used in the status texts.
juce::String name (int number) { return SongModel::patternName (number); }
} // namespace

// Each handler changes the model and then refreshes; the closing update makes every toggle,
// enabled state and label match the model before the panel is first shown.
PatternBrowser::PatternBrowser (SongModel& modelToEdit) : model (modelToEdit)
{
    setOpaque (true);

    styleLabel (titleLabel, "PATTERNS", 12.0f, true, Palette::synthAccent);
    addAndMakeVisible (titleLabel);
    closeButton.setTooltip ("Close (Esc)");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    grid.onSelect = [this] (int number) { select (number); };
    addAndMakeVisible (grid);

    styleLabel (playLabel, "PLAY", smallestTextHeight, false, Palette::text.withAlpha (0.7f));
    styleLabel (partLabel, "PART", smallestTextHeight, false, Palette::text.withAlpha (0.7f));
    addAndMakeVisible (playLabel);
    addAndMakeVisible (partLabel);

    styleToggle (patternModeButton, "Loop the selected pattern (from the next bar line)");
    // update with the stored tempo follows every model change here, because the toggle states come
    // only from update.
    patternModeButton.onClick = [this] { model.setMode (PlayMode::Pattern); update (lastBpm); };
    styleToggle (songModeButton, "Play the song from the cursor bar (from the next bar line while playing)");
    songModeButton.onClick = [this] { model.setMode (PlayMode::Song); update (lastBpm); };
    styleToggle (followButton, "While the song plays, show each bar's pattern as it begins");
    followButton.onClick = [this] { model.setFollowing (! model.isFollowing()); update (lastBpm); };
    for (auto* b : { &patternModeButton, &songModeButton, &followButton })
        addAndMakeVisible (*b);

    // Pairs each part button with the part it selects, so one loop gives all three the same
    // tooltip and handler shape.
    const std::pair<juce::TextButton*, PatternPart> parts[] { { &bothButton, PatternPart::Both },
                                                              { &synthButton, PatternPart::Synth },
                                                              { &drumsButton, PatternPart::Drums } };
    for (const auto& [button, part] : parts)
    {
        styleToggle (*button, "What COPY, CLEAR and copy to next empty slot take: the bass and the drums of the pattern, or one of them");
        // The init-capture copies this button's part into its handler, so each button keeps its
        // own value after the loop ends.
        button->onClick = [this, part = part] { model.setPart (part); update (lastBpm); };
        addAndMakeVisible (*button);
    }

    copyButton.setTooltip ("Copy the selected pattern (Ctrl+C)");
    copyButton.onClick = [this] { copySelected(); };
    pasteButton.setTooltip ("Paste into the selected pattern (Ctrl+V)");
    pasteButton.onClick = [this] { pasteIntoSelected(); };
    clearButton.setTooltip ("Clear the selected pattern");
    clearButton.onClick = [this] { clearSelected(); };
    duplicateButton.setTooltip ("Duplicate the selected pattern into the next empty slot and select the copy");
    duplicateButton.onClick = [this] { duplicateSelected(); };
    for (auto* b : { &copyButton, &pasteButton, &clearButton, &duplicateButton })
        addAndMakeVisible (*b);

    styleLabel (hintLabel, "Ctrl+C / Ctrl+V copy and paste the selected pattern", smallestTextHeight, false,
                Palette::text.withAlpha (0.45f));
    addAndMakeVisible (hintLabel);
    styleLabel (statusLabel, {}, 11.0f, false, Palette::text);
    addAndMakeVisible (statusLabel);

    styleLabel (songLabel, "SONG", 12.0f, true, Palette::synthAccent);
    styleLabel (songLengthLabel, {}, 11.0f, false, Palette::text.withAlpha (0.8f));
    addAndMakeVisible (songLabel);
    addAndMakeVisible (songLengthLabel);

    setBarButton.setTooltip ("Give the selected bars the selected pattern");
    setBarButton.onClick = [this] { setCursorBar(); };
    insertBarButton.setTooltip ("Insert the selected pattern before the cursor bar");
    insertBarButton.onClick = [this] { insertBarAtCursor(); };
    deleteBarButton.setTooltip ("Delete the selected bars");
    deleteBarButton.onClick = [this] { deleteCursorBar(); };
    duplicateBarButton.setTooltip ("Repeat the selected bars right after them");
    duplicateBarButton.onClick = [this] { duplicateCursorBar(); };
    appendBarButton.setTooltip ("Add the selected pattern as the song's last bar");
    appendBarButton.onClick = [this] { appendBar(); };
    for (auto* b : { &setBarButton, &insertBarButton, &deleteBarButton, &duplicateBarButton, &appendBarButton })
        addAndMakeVisible (*b);

    styleLabel (nameLabel, "NAME", smallestTextHeight, false, Palette::text.withAlpha (0.7f));
    addAndMakeVisible (nameLabel);
    nameEditor.setTooltip ("The selected pattern's name, shown in the patterns, the song and the MIDI export's markers "
                           "(Return to keep it)");
    nameEditor.setInputRestrictions ((int) PatternNames::maxLength);
    nameEditor.setTextToShowWhenEmpty ("name this pattern", Palette::text.withAlpha (0.35f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, Palette::stepOff);
    nameEditor.setColour (juce::TextEditor::textColourId, Palette::text);
    nameEditor.setFont (makeFont (12.0f));
    nameEditor.onReturnKey = [this]
    {
        nameSelected (nameEditor.getText());
        nameEditor.giveAwayKeyboardFocus(); // so the space bar plays again
    };
    // Losing focus commits like Return, so clicking elsewhere keeps what was typed.
    nameEditor.onFocusLost = [this] { nameSelected (nameEditor.getText()); };
    nameEditor.onEscapeKey = [this]
    {
        // Escape drops the typing by reloading the stored name of the selected pattern, without
        // notifying.
        nameEditor.setText (juce::String::fromUTF8 (model.getPatternName (model.getSelectedPattern()).c_str()), false);
        nameEditor.giveAwayKeyboardFocus();
    };
    addAndMakeVisible (nameEditor);

    styleLabel (barsLabel, "BARS", smallestTextHeight, false, Palette::text.withAlpha (0.7f));
    addAndMakeVisible (barsLabel);
    copyBarsButton.setTooltip ("Copy the selected bars of the song (Shift+click or drag in the song selects several)");
    copyBarsButton.onClick = [this] { copyBars(); };
    pasteBarsButton.setTooltip ("Insert the copied bars before the cursor bar");
    pasteBarsButton.onClick = [this] { pasteBars(); };
    moveEarlierButton.setTooltip ("Move the selected bars one bar earlier");
    moveEarlierButton.onClick = [this] { moveBars (-1); };
    moveLaterButton.setTooltip ("Move the selected bars one bar later");
    moveLaterButton.onClick = [this] { moveBars (1); };
    styleToggle (loopButton, "Loop the selected bars: the song plays on into them and repeats them (also what a song "
                             "export renders); again on the same bars to stop looping");
    loopButton.onClick = [this] { toggleLoop(); };
    for (auto* b : { &copyBarsButton, &pasteBarsButton, &moveEarlierButton, &moveLaterButton, &loopButton })
        addAndMakeVisible (*b);

    // jlimit keeps the index inside the song, e.g. bar 7 of a 5-bar song reads song[4].
    strip.onBarClicked = [this] (int bar)
    {
        // The cursor bar's pattern is the one to edit.
        cursor = bar;
        const auto song = model.getSong();
        select (song[(size_t) juce::jlimit (0, (int) song.size() - 1, bar)]);
    };
    // The strip is a member, so the viewport must not delete it; only the horizontal bar shows, as
    // the song grows to the right.
    stripView.setViewedComponent (&strip, false);
    stripView.setScrollBarsShown (false, true);
    stripView.setScrollBarThickness (8);
    stripView.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, Palette::highlight.brighter (0.3f));
    addAndMakeVisible (stripView);

    setSize (width, height);
    update (lastBpm);
}

juce::String PatternBrowser::songLengthText (int bars, double bpm)
{
    // Rounding to tenths before splitting keeps carries right: 59.96 s gives 600 tenths, so 1
    // minute and 0.0 seconds, "1:00.0" rather than "0:60.0"; 125.37 s gives 1254 tenths, so
    // "2:05.4" with the padding zero.
    const auto tenths = (int64_t) std::llround (SongModel::barsToSeconds (bars, bpm) * 10.0);
    const auto minutes = tenths / 600;
    const auto seconds = (double) (tenths % 600) / 10.0;
    return juce::String (bars) + (bars == 1 ? " bar" : " bars") + "  -  " + juce::String (minutes) + ":"
           + (seconds < 10.0 ? "0" : "") + juce::String (seconds, 1);
}

void PatternBrowser::update (double bpm)
{
    // Kept so the handlers, which have no tempo of their own, can refresh with update (lastBpm).
    lastBpm = bpm;

    // A name being typed belongs to the pattern it was begun on: picking another keeps it there first.
    if (model.getSelectedPattern() != namedPattern && nameEditor.hasKeyboardFocus (true))
        commitName (namedPattern, nameEditor.getText());

    const auto song = model.getSong();

    // inSong starts false and is set for each pattern the song uses, so a pattern placed in
    // several bars is simply marked again.
    std::array<PatternGrid::Slot, PatternGrid::numPatterns> slots {};
    for (int n = 0; n < PatternGrid::numPatterns; ++n)
        slots[(size_t) n] = { model.hasSynthContent (n), model.hasDrumContent (n), false,
                              juce::String::fromUTF8 (model.getPatternName (n).c_str()) };
    for (auto bar : song)
        slots[(size_t) bar].inSong = true;

    const auto& songPlayer = model.getPlayer();
    const auto playing = songPlayer.getPlayingPattern();
    const auto pending = model.isSwitchPending();
    grid.setState (slots, model.getSelectedPattern(), playing, pending);

    const bool songMode = model.getMode() == PlayMode::Song;
    patternModeButton.setToggleState (! songMode, juce::dontSendNotification);
    songModeButton.setToggleState (songMode, juce::dontSendNotification);
    followButton.setToggleState (model.isFollowing(), juce::dontSendNotification);
    bothButton.setToggleState (model.getPart() == PatternPart::Both, juce::dontSendNotification);
    synthButton.setToggleState (model.getPart() == PatternPart::Synth, juce::dontSendNotification);
    drumsButton.setToggleState (model.getPart() == PatternPart::Drums, juce::dontSendNotification);
    pasteButton.setEnabled (model.canPaste());

    const auto songLength = (int) song.size();
    // The song may have become shorter since the cursor was set, so the cursor is clamped to its
    // last bar.
    cursor = juce::jlimit (0, songLength - 1, cursor);
    // duplicateBarButton's enabled state set here is replaced below by the check that uses the
    // selection length.
    const bool full = songLength >= SongModel::maxBars;
    insertBarButton.setEnabled (! full);
    duplicateBarButton.setEnabled (! full);
    appendBarButton.setEnabled (! full);

    const auto playingBar = songPlayer.getPlayingSongBar();
    const auto previousPlayingBar = strip.getPlayingBar();
    strip.setState (song, cursor, playingBar);
    // The cursor bar is where song playback starts, which the stopped status text below reports as
    // bar cursor + 1.
    model.setStartBar (cursor);

    std::vector<juce::String> barNames;
    for (auto bar : song)
        barNames.push_back (juce::String::fromUTF8 (model.getPatternName (bar).c_str()));
    const auto loop = model.getLoop();
    strip.setArrangement (barNames, loop);

    // Examples for a 4-bar song: selecting all 4 disables DELETE, since one bar must remain; a
    // selection starting at bar index 2 with length 2 disables the later move, as 2 + 2 is not
    // below 4.
    const auto selectionStart = strip.getSelectionStart(), selectionLength = strip.getSelectionLength();
    deleteBarButton.setEnabled (songLength > selectionLength);
    duplicateBarButton.setEnabled (songLength + selectionLength <= SongModel::maxBars);
    pasteBarsButton.setEnabled (model.canPasteBars() && songLength + model.getCopiedBarCount() <= SongModel::maxBars);
    moveEarlierButton.setEnabled (selectionStart > 0);
    moveLaterButton.setEnabled (selectionStart + selectionLength < songLength);
    loopButton.setToggleState (loop.isOn(), juce::dontSendNotification);

    const auto selected = model.getSelectedPattern();
    // The box is rewritten only when the selection moved or nobody is typing, so a refresh never
    // overwrites a name in progress.
    if (selected != namedPattern || ! nameEditor.hasKeyboardFocus (true))
    {
        namedPattern = selected;
        nameEditor.setText (juce::String::fromUTF8 (model.getPatternName (selected).c_str()), false);
    }
    // The strip's height follows the viewport's visible height, which changes with the scrollbar.
    if (strip.getHeight() != stripView.getMaximumVisibleHeight())
        strip.setSize (strip.getWidth(), stripView.getMaximumVisibleHeight());

    // Following the song, keep the playing bar in view.
    if (model.isFollowing() && playingBar >= 0 && playingBar != previousPlayingBar)
    {
        // Scrolling happens only when the playing bar changes and leaves the view, so between bar
        // changes the song can be scrolled by hand; previousPlayingBar was read before setState
        // replaced it.
        const auto bar = strip.barBounds (playingBar);
        const auto viewX = stripView.getViewPositionX();
        if (bar.getX() < viewX || bar.getRight() > viewX + stripView.getMaximumVisibleWidth())
            stripView.setViewPosition (bar.getX(), 0);
    }

    songLengthLabel.setText (songLengthText (songLength, bpm), juce::dontSendNotification);

    const auto label = [this] (int number) { return juce::String::fromUTF8 (model.patternLabel (number).c_str()); };
    juce::String status;
    // Bar numbers in the status are shown from 1, while cursor and playingBar count from 0.
    if (playing < 0)
        status = songMode ? "Stopped: PLAY starts the song at bar " + juce::String (cursor + 1)
                          : "Stopped: PLAY loops " + name (model.getSelectedPattern());
    else if (songPlayer.getPlayingMode() == PlayMode::Song)
        status = "Playing bar " + juce::String (playingBar + 1) + " of " + juce::String (songLength) + ": " + label (playing);
    else
        status = "Playing " + label (playing);

    // The loop is reported only in song mode, even while it is set in pattern mode.
    if (loop.isOn() && songMode)
        status += "  -  looping bars " + juce::String (loop.first + 1) + "-" + juce::String (loop.last + 1);
    if (pending)
        status += songMode ? "  -  the song from the next bar line"
                           : "  -  " + name (model.getSelectedPattern()) + " from the next bar line";
    statusLabel.setText (status, juce::dontSendNotification);
    // A pending switch colours the whole status line with the playhead colour until the switch
    // happens.
    statusLabel.setColour (juce::Label::textColourId, pending ? Palette::playhead : Palette::text);
}

// Refreshes before notifying, so the owner sees the panel already matching the new selection.
void PatternBrowser::select (int number)
{
    model.selectPattern (number);
    update (lastBpm);
    if (onSelectionChanged)
        onSelectionChanged();
}

// Used after pattern contents or names change: refresh, then tell the owner.
void PatternBrowser::patternsEdited()
{
    update (lastBpm);
    if (onPatternsChanged)
        onPatternsChanged();
}

// Anchor and cursor on the same bar select just that bar.
void PatternBrowser::songEdited (int newCursor)
{
    selectBars (newCursor, newCursor);
}

// Selects the whole edited range, e.g. first 3 and count 2 give anchor 3 and cursor 4.
void PatternBrowser::songEdited (int first, int count)
{
    selectBars (first, first + count - 1);
}

// Copying records no step; update runs so PASTE can become enabled through canPaste.
void PatternBrowser::copySelected()
{
    model.copyPattern (model.getSelectedPattern());
    update (lastBpm);
}

void PatternBrowser::pasteIntoSelected()
{
    if (! model.canPaste())
        return;
    // Runs the paste as a labelled step of the edit history, then refreshes and notifies the
    // owner.
    EditHistory::performIn (history, "Paste pattern", [this] { model.pastePattern (model.getSelectedPattern()); });
    patternsEdited();
}

void PatternBrowser::clearSelected()
{
    EditHistory::performIn (history, "Clear pattern", [this] { model.clearPattern (model.getSelectedPattern()); });
    patternsEdited();
}

void PatternBrowser::duplicateSelected()
{
    // Stays negative when duplicatePattern returns a negative result, in which case nothing is
    // selected or refreshed.
    int copy = -1;
    EditHistory::performIn (history, "Copy to next empty slot", [&] { copy = model.duplicatePattern (model.getSelectedPattern()); });
    if (copy < 0)
        return;
    // model.selectPattern rather than select, so patternsEdited does the one refresh and both
    // callbacks follow it.
    model.selectPattern (copy);
    patternsEdited();
    if (onSelectionChanged)
        onSelectionChanged();
}

void PatternBrowser::setCursorBar()
{
    // The selection is read before the edit; when setBars reports no change, nothing is refreshed.
    const auto first = strip.getSelectionStart(), count = strip.getSelectionLength();
    bool done = false;
    EditHistory::performIn (history, count > 1 ? "Set song bars" : "Set song bar",
                            [&] { done = model.setBars (first, count, model.getSelectedPattern()); });
    if (done)
        update (lastBpm);
}

void PatternBrowser::insertBarAtCursor()
{
    bool done = false;
    // The new bar takes the cursor's place, so songEdited (cursor) selects it.
    EditHistory::performIn (history, "Insert song bar", [&] { done = model.insertBar (cursor, model.getSelectedPattern()); });
    if (done)
        songEdited (cursor);
}

void PatternBrowser::deleteCursorBar()
{
    const auto first = strip.getSelectionStart(), count = strip.getSelectionLength();
    bool done = false;
    EditHistory::performIn (history, count > 1 ? "Delete song bars" : "Delete song bar",
                            [&] { done = model.deleteBars (first, count); });
    // The cursor lands on the first deleted position, or on the new last bar: deleting bars 4-5 of
    // 6 leaves 4 bars, so jmin (4, 3) gives bar 3.
    if (done)
        songEdited (juce::jmin (first, model.getSongLength() - 1));
}

void PatternBrowser::duplicateCursorBar()
{
    const auto first = strip.getSelectionStart(), count = strip.getSelectionLength();
    bool done = false;
    EditHistory::performIn (history, count > 1 ? "Duplicate song bars" : "Duplicate song bar",
                            [&] { done = model.duplicateBars (first, count); });
    // The copies follow the originals, so they are selected: first 2 and count 3 select bars 5 to
    // 7.
    if (done)
        songEdited (first + count, count);
}

void PatternBrowser::copyBars()
{
    model.copyBars (strip.getSelectionStart(), strip.getSelectionLength());
    update (lastBpm);
}

void PatternBrowser::pasteBars()
{
    // Read before pasting; the pasted bars then sit at cursor to cursor + count - 1, which
    // songEdited selects.
    const auto count = model.getCopiedBarCount();
    bool done = false;
    EditHistory::performIn (history, count > 1 ? "Paste song bars" : "Paste song bar", [&] { done = model.pasteBars (cursor); });
    if (done)
        songEdited (cursor, count);
}

void PatternBrowser::moveBars (int by)
{
    const auto first = strip.getSelectionStart(), count = strip.getSelectionLength();
    // The bars' new first index, or negative when moveBars reports no move, in which case the
    // selection stays.
    int to = -1;
    EditHistory::performIn (history, count > 1 ? "Move song bars" : "Move song bar",
                            [&] { to = model.moveBars (first, count, by); });
    if (to >= 0)
        songEdited (to, count);
}

void PatternBrowser::toggleLoop()
{
    const auto first = strip.getSelectionStart(), last = first + strip.getSelectionLength() - 1;
    const auto loop = model.getLoop();
    // Same range stops the loop; any other range replaces it: with bars 2-4 looping, selecting 2-4
    // stops, selecting 3-4 loops 3-4.
    const bool same = loop.isOn() && loop.first == first && loop.last == last;
    EditHistory::performIn (history, same ? "Stop looping" : "Loop song bars", [&]
                            {
                                if (same)
                                    model.clearLoop();
                                else
                                    model.setLoop (first, last);
                            });
    update (lastBpm);
}

bool PatternBrowser::commitName (int number, const juce::String& text)
{
    // The tidied name is what is compared and stored, so text that tidies to the current name
    // records no step and returns false.
    const auto name = PatternNames::tidy (text.toStdString());
    if (name == model.getPatternName (number))
        return false;

    EditHistory::performIn (history, "Name " + juce::String (SongModel::patternName (number)),
                            [&] { model.setPatternName (number, name); });
    return true;
}

void PatternBrowser::nameSelected (const juce::String& text)
{
    // Commits to namedPattern, the pattern the typing began on, which may no longer be the
    // selected one.
    if (commitName (namedPattern, text))
        patternsEdited();
    // Rewrites the box with the stored name, so the user sees the tidied form or the old name when
    // nothing changed.
    nameEditor.setText (juce::String::fromUTF8 (model.getPatternName (namedPattern).c_str()), false);
}

void PatternBrowser::selectBars (int anchor, int bar)
{
    // anchor stays unclamped and marks the other end of the selection, whose far end is the
    // cursor.
    cursor = juce::jlimit (0, model.getSongLength() - 1, bar);
    strip.setState (model.getSong(), cursor, strip.getPlayingBar());
    // setState comes first with the new song, so the anchor and the update after it work on the
    // current bars.
    strip.setAnchor (anchor);
    update (lastBpm);

    // The bar just picked or edited (appended, inserted, duplicated) comes into view.
    const auto shown = strip.barBounds (cursor);
    const auto viewX = stripView.getViewPositionX();
    // Scrolls as little as possible: a bar left of the view is aligned to its left edge, one right
    // of it to its right edge.
    if (shown.getX() < viewX)
        stripView.setViewPosition (shown.getX(), 0);
    else if (shown.getRight() > viewX + stripView.getMaximumVisibleWidth())
        stripView.setViewPosition (shown.getRight() - stripView.getMaximumVisibleWidth(), 0);
}

void PatternBrowser::appendBar()
{
    bool done = false;
    EditHistory::performIn (history, "Append song bar", [&] { done = model.appendBar (model.getSelectedPattern()); });
    if (done)
        songEdited (model.getSongLength() - 1);
}

void PatternBrowser::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel);
    g.setColour (Palette::highlight);
    g.drawRect (getLocalBounds(), 2);
    g.setColour (Palette::highlight.withAlpha (0.6f));
    // A divider between the pattern area and the song row, which starts at y 264.
    g.fillRect (12, 258, width - 24, 1);
}

void PatternBrowser::resized()
{
    // The slots are wide enough for a pattern's name beside its number; the pattern tools right of them, the song
    // with all its tools along the bottom.
    constexpr int x = 850, buttonX = 894, w = 80, h = 24;
    titleLabel.setBounds (12, 6, 200, 20);
    nameLabel.setBounds (x, 6, 40, 20);
    nameEditor.setBounds (buttonX, 6, 3 * w + 24, 20);
    closeButton.setBounds (width - 30, 6, 22, 20);
    grid.setBounds (12, 30, PatternGrid::labelWidth + 8 * 100, PatternGrid::headerHeight + 8 * 26);

    playLabel.setBounds (x, 30, 40, h);
    patternModeButton.setBounds (buttonX, 30, w, h);
    songModeButton.setBounds (buttonX + w + 4, 30, w, h);
    followButton.setBounds (buttonX + 2 * (w + 4) + 16, 30, w, h);

    partLabel.setBounds (x, 64, 40, h);
    bothButton.setBounds (buttonX, 64, w, h);
    synthButton.setBounds (buttonX + w + 4, 64, w, h);
    drumsButton.setBounds (buttonX + 2 * (w + 4), 64, w, h);

    copyButton.setBounds (buttonX, 98, w, h);
    pasteButton.setBounds (buttonX + w + 4, 98, w, h);
    clearButton.setBounds (buttonX + 2 * (w + 4), 98, w, h);
    duplicateButton.setBounds (buttonX, 128, 3 * w + 8, h);

    hintLabel.setBounds (x, 160, width - x - 12, 18);
    statusLabel.setBounds (x, 188, width - x - 12, 24);

    songLabel.setBounds (12, 264, 50, 20);
    songLengthLabel.setBounds (62, 264, 240, 20);
    int bx = 380;
    for (auto [button, bw] : { std::pair { &setBarButton, 60 }, std::pair { &insertBarButton, 64 },
                               std::pair { &deleteBarButton, 64 }, std::pair { &duplicateBarButton, 84 },
                               std::pair { &appendBarButton, 68 } })
    {
        button->setBounds (bx, 264, bw, 20);
        bx += bw + 4;
    }

    // A wider gap separates the song bar buttons from the BARS group.
    bx += 20;
    barsLabel.setBounds (bx, 264, 40, 20);
    bx += 44;
    for (auto [button, bw] : { std::pair { &copyBarsButton, 56 }, std::pair { &pasteBarsButton, 56 },
                               std::pair { &moveEarlierButton, 28 }, std::pair { &moveLaterButton, 28 },
                               std::pair { &loopButton, 60 } })
    {
        button->setBounds (bx, 264, bw, 20);
        bx += bw + 4;
    }

    stripView.setBounds (12, 290, width - 24, 56);
    // The strip is never made narrower than one bar, nor narrowed here; its width otherwise stays
    // as it was set.
    strip.setSize (juce::jmax (strip.getWidth(), SongStrip::barWidth), stripView.getMaximumVisibleHeight());
}

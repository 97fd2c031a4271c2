#include "OndrelEditor.h"

#include "../engine/OndrelProcessor.h"
#include "Palette.h"

OndrelEditor::OndrelEditor (OndrelProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (1400, 853);
}

OndrelEditor::~OndrelEditor() = default;

void OndrelEditor::paint (juce::Graphics& g) { g.fillAll (Palette::background); }

void OndrelEditor::resized() {}

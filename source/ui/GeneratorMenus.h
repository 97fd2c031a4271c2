#pragma once

#include "session/PatternGenerators.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The generators' settings as pop-up menus, each item ticked when chosen and changing the setting when picked.
struct GeneratorMenus
{
    static juce::PopupMenu bassSettings (PatternGenerators& generators);
    static juce::PopupMenu drumSettings (PatternGenerators& generators);
};

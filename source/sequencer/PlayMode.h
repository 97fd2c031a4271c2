#pragma once

#include <cstdint>

// What the sequencers play: the selected pattern over and over, or the song (the chain), bar by bar.
enum class PlayMode : int32_t
{
    Pattern = 0,
    Song = 1,
};

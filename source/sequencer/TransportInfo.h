#pragma once

// Host transport as seen at the first sample of one block; built fresh for every block.
struct TransportInfo
{
    bool hostValid = false;   // the host reported a quarter-note position
    bool hostPlaying = false; // meaningful only when hostValid
    double hostBpm = 120.0;   // stays 120 when the host gives no tempo
    double ppqPosition = 0.0;
};

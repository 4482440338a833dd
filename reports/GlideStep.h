#pragma once

// One coordinate's step of a gliding tile or chip: half the remaining distance, rounded away
// from zero, so a distance of one is covered in one step and the mover always arrives
// (7 → 4, 2, 1; 64 → 32, 16, 8, 4, 2, 1, 1).
inline int glideStep(int from, int to)
{
    if (from < to)
        return from + (to - from + 1) / 2;
    if (from > to)
        return from + (to - from - 1) / 2;
    return from;
}

#pragma once

// Returns after ms milliseconds, running the event loop (user input included) meanwhile.
// Kept beside the progress dialog, below the data layer and the kit, since both wait with it.
void waitMs(int ms);

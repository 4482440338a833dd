#pragma once

// Returns after ms milliseconds, running the event loop meanwhile.
void waitMs(int ms);

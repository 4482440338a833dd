#pragma once

class QRandomGenerator;

// The generator that draws eBay's tracking numbers in the item menu's look-ups; null means the
// process's own. That one cannot be reseeded, so a check of the numbers installs a seeded
// generator here. Returns the one installed before.
QRandomGenerator *installLookUpRandom(QRandomGenerator *generator);

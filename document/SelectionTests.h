#pragma once

#include <QtGlobal>

// How many records CDataFile::passesCategorySelection has judged in this process: what the
// views read to decide which records they show (a grid refill reads each record once). Filters
// are evaluated on the GUI thread only, which is the one thread that counts.
quint64 selectionTests();

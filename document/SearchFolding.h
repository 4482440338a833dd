#pragma once

#include <QString>

// Folds look-alike letters (accented, decorated, Greek and Cyrillic look-alikes)
// to plain letters, in place. Both sides of a comparison must be folded with it:
// the result is a search key, not readable text.
void foldSearchText(QString &text);

// The same folding written as 43 replacements applied one after another, in the
// order of the table. Kept as the reference that the fast map is checked against.
void foldSearchTextByRows(QString &text);

// Number of rows of the folding table, and row i's target and class members.
int foldingRowCount();
QChar foldingRowTarget(int row);
QString foldingRowClass(int row);

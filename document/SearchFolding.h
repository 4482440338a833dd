#pragma once

#include <QString>

// Folds look-alike letters (accented, decorated, Greek and Cyrillic look-alikes)
// to plain letters, in place: the letters the table lists as it gives them, and every other
// accented letter (one letter with combining marks by its canonical decomposition) as its
// letter folds. One character for one. Both sides of a comparison must be folded with it:
// the result is a search key, not readable text.
void foldSearchText(QString &text);

// The same folding written as 43 replacements applied one after another, in the
// order of the table, and then the accented letters no row lists. Kept as the reference
// that the fast map is checked against.
void foldSearchTextByRows(QString &text);

// Number of rows of the folding table, and row i's target and class members.
int foldingRowCount();
QChar foldingRowTarget(int row);
QString foldingRowClass(int row);

#pragma once

#include <QVector>

#include <functional>

class QPagedPaintDevice;
class QTextDocument;

// Prints the PDF list report, one table of `rowCount` rows, on the printable area of `device`
// (a printer, or a PDF writer).
//
// The table takes the printable width. Its columns are first given room for their longest
// words, so that a word breaks only where it alone is wider than its column (when the columns
// together cannot give every longest word its room). Pages are cut between rows, never through
// one: each page after the first repeats the line of column headers, each page's part of the
// table is closed under its last row by the table's own bottom rule, and each page carries its
// number at the bottom. A row taller than a whole page is the only thing ever cut.
//
// The table is never laid out whole: `fill` makes a document of the line of headers and the
// rows named (positions from 0), and a page is laid out from a document of a few pages' rows.
// Such a document also holds the rows `widest` (which give the whole table's columns), above
// its own rows and never drawn, so that the columns are the same on every page.
// After each page `goOn` is told how many rows are printed; false stops the printing.
enum class ListReportPrinting { Printed, Stopped, Failed };
ListReportPrinting printListReport(int rowCount, const QVector<int> &widest,
                                   const std::function<void(QTextDocument *, const QVector<int> &)> &fill,
                                   QPagedPaintDevice *printer, const std::function<bool(int)> &goOn);

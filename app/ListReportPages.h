#pragma once

class QPrinter;
class QTextDocument;

// Prints the PDF list report's document, one table, on the printer's printable area.
//
// The table takes the printable width. Its columns are first given room for their longest
// words, so that a word breaks only where it alone is wider than its column (when the columns
// together cannot give every longest word its room). Pages are cut between rows, never through
// one: each page after the first repeats the line of column headers, each page's part of the
// table is closed under its last row by the table's own bottom rule, and each page carries its
// number at the bottom. A row taller than a whole page is the only thing ever cut.
//
// False when nothing could be printed (no table, or the printer could not be painted on).
bool printListReport(QTextDocument *document, QPrinter *printer);

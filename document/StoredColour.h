#pragma once

class QColor;
class QDataStream;

// Reads a colour as QDataStream keeps it, from a file or a drop the program did not make: the
// kind byte is read as a number and only one of QColor's kinds is taken. Qt's own reader
// stores whatever byte it finds as the colour's kind, a value the type does not have, which
// every later copy of the colour reads again. False, with the stream failed
// (QDataStream::ReadCorruptData) and `colour` left as it was, for another kind or a record cut
// short.
bool readStoredColour(QDataStream &stream, QColor &colour);

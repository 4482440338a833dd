#pragma once

#include "CheckedFileWriter.h"

#include <QString>

// A PDF that Qt's printer writes to a file name of its own. The printer writes to the writer's
// file beside the target; commit() checks that the file is whole (it ends with the PDF trailer:
// the printer does not say when a write of its own failed) and only then puts it in place of
// the target, so a full or read-only disk leaves the user's old file as it was.
class PdfOutputFile
{
public:
    explicit PdfOutputFile(const QString &target);

    // Creates the file beside the target; false (with the reason) when the folder takes none.
    bool open();
    // The name to hand to QPrinter::setOutputFileName.
    QString partPath() const { return m_writer.temporaryPath(); }
    // After the painter has ended: checks the file and puts it in place.
    bool commit();
    // Drops the file beside the target.
    void cancel() { m_writer.cancel(); }

    QString target() const { return m_writer.target(); }
    // The file and the system's reason, as "Can't create file!" shows them.
    QString failureText() const;

private:
    CheckedFileWriter m_writer;
    QString m_reason;
};

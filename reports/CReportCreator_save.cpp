#include "CReportCreator.h"

#include "CDataFile.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "CheckedFileWriter.h"
#include "InfoBoxes.h"
#include "Translation.h"

#include <QBuffer>
#include <QDataStream>

namespace {
// A report template is kept in the collection's image folder under a bare file name.
bool bareFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}
} // namespace

bool CReportCreator::templateBytes(QByteArray *bytes)
{
    bytes->clear();
    QBuffer buffer(bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_6);
    return view->save(stream) == 0 && stream.status() == QDataStream::Ok;
}

bool CReportCreator::saveReportFile(const QByteArray &bytes, QString *why)
{
    const QString folder =
        doc && doc->storage ? doc->storage->imageSettings.imagesPath() : QString();
    if (folder.isEmpty()) {
        *why = translateText(QStringLiteral("The collection has no folder for its reports."));
        return false;
    }
    if (!bareFileName(view->fileName)) {
        *why = CheckedFileWriter::describe(folder + view->fileName,
                                           translateText(QStringLiteral("This is not a file name of the report folder.")));
        return false;
    }
    // The old file is replaced only by a complete new one.
    QString reason;
    if (CheckedFileWriter::writeFile(folder + view->fileName, bytes, &reason))
        return true;
    *why = CheckedFileWriter::describe(folder + view->fileName, reason);
    return false;
}

void CReportCreator::saveFailed(const QString &why)
{
    QString text = translateText(QStringLiteral("Can't save report!"));
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    showInfoBox(translateText(QStringLiteral("Error")), text, settings, this);
}

void CReportCreator::OnOk()
{
    saveTemplate();
}

bool CReportCreator::saveTemplate()
{
    QByteArray bytes;
    QString why;
    bool saved = templateBytes(&bytes);
    if (!saved) {
        why = translateText(QStringLiteral("The report could not be written out."));
    } else if (cardsMode == 0) {
        saved = saveReportFile(bytes, &why);
    } else {
        saved = doc != nullptr;
        if (saved) {
            // The document keeps the card in memory; its owner marks the document modified.
            QList<QByteArray> &cards = doc->doc.cardTemplates;
            if (cardIndex < 0 || cardIndex >= cards.size()) {
                cards.append(bytes);
                cardIndex = cards.size() - 1;
            } else {
                cards[cardIndex] = bytes;
            }
        }
    }
    if (!saved) {
        saveFailed(why);
        return false;
    }
    unsaved = 0;
    savedBytes = bytes;
    stored = true;
    return true;
}

void CReportCreator::markStored()
{
    stored = templateBytes(&savedBytes);
}

bool CReportCreator::designChanged()
{
    // Compared with what was last saved, so that changes after a save are not lost unasked.
    QByteArray now;
    return !(stored && templateBytes(&now) && now == savedBytes);
}

void CReportCreator::OnCancel()
{
    // The window asks as it closes, however it is closed (CReportCreatorWin::closeEvent).
    closeWindow();
}

void CReportCreator::closeWindow()
{
    if (QWidget *dialog = parentWidget())
        dialog->close();
    else
        close();
}

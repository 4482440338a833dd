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

bool CReportCreator::saveReportFile(const QByteArray &bytes)
{
    if (!doc || !doc->storage || !bareFileName(view->fileName))
        return false;
    const QString folder = doc->storage->imageSettings.imagesPath();
    if (folder.isEmpty())
        return false;
    // The old file is replaced only by a complete new one.
    return CheckedFileWriter::writeFile(folder + view->fileName, bytes);
}

void CReportCreator::saveFailed()
{
    showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Can't save report!")), settings,
                this);
}

void CReportCreator::OnOk()
{
    saveTemplate();
}

bool CReportCreator::saveTemplate()
{
    QByteArray bytes;
    bool saved = templateBytes(&bytes);
    if (saved && cardsMode == 0) {
        saved = saveReportFile(bytes);
    } else if (saved) {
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
        saveFailed();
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

/*
 * Extends a plain text editor with mass-edit marking, a length limit and file drops. Cursor moves
 * reach slotEditText, which marks the editor edited or, while the shared flag behind resetModifier
 * is set, takes the mark back; the key and mouse handlers cover input that may move no cursor.
 * Typing and pasting are checked by overLimit before the base class sees them. A drop of files
 * goes through dropEvent, which gets a choice from askDropChoice for each file and inserts either
 * its file URL or the link made by copyIntoCollection.
 */
#include "CTextEdit.h"

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CheckedFileWriter.h"
#include "InfoBoxes.h"
#include "MassEditMarker.h"
#include "RegularFile.h"
#include "ScrollBarStyle.h"
#include "Translation.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QUrl>

namespace {

// Values of the settings' imageCopyMode, the program-wide answer to the drop question.
constexpr quint8 dropAsk = 0;
constexpr quint8 dropCopy = 1;
constexpr quint8 dropLink = 2;

// askCopyOrShortcut's results.
constexpr int answerClosed = -1;
constexpr int answerCopy = 1;
constexpr int answerLinkRemembered = 100;
constexpr int answerCopyRemembered = 101;

const char customFilesScheme[] = "custom-files://";

// The path of a local file in its fully encoded URL form, beginning with "/": spaces, non-ASCII
// characters, '#', '?' and '%' are percent-encoded, so the preview can hand the link back intact.
QString encodedPath(const QString &path)
{
    // For example, "/a b#.txt" becomes "/a%20b%23.txt".
    return QUrl::fromLocalFile(path).path(QUrl::FullyEncoded);
}

} // namespace

CTextEdit::CTextEdit(bool *resetModifier_, QString stylePrefix, QWidget *parent, CDataFile *document_)
    : AweasomePlainTextEdit(document_ ? document_->settings : nullptr, stylePrefix, parent)
    , resetModifier(resetModifier_)
    , document(document_)
{
    setAcceptDrops(true);
    // Setting the text from the program can move the cursor too and so end in slotEditText, which
    // is why ready() has to follow a filling.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CTextEdit::slotEditText);
    QScrollBar *bar = verticalScrollBar();
    // Set before the style sheet, whose selector matches on this property.
    bar->setProperty("scroll_idProperty", true);
    bar->setStyleSheet(scrollBarStyleSheet(document ? document->settings : nullptr, QStringLiteral("CTextEdit"))
                       + QStringLiteral(" CTextEdit QScrollBar[scroll_idProperty=true]:vertical { }"));
}

// For "films.znt" in "/data" this gives "/data/films/custom-files/". The closing slash matters,
// since copyIntoCollection appends the file name directly. qMax is needed because QString::left
// returns the whole string for a negative length.
QString CTextEdit::customFilesFolder() const
{
    if (!document)
        return QString();
    const QString folder = document->currentFolder();
    const QString name = document->currentFileName();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    // The file name always ends in ".znt" for a saved collection.
    return folder + QLatin1Char('/') + name.left(qMax(0, name.size() - 4)) + QStringLiteral("/custom-files/");
}

void CTextEdit::slotEditText()
{
    if (!resetModifier || !isMassEditMarked(this))
        return;
    if (*resetModifier)
        resetMassEditMarker(this);
    else
        markMassEditEdited(this);
}

void CTextEdit::ready()
{
    resetMassEditMarker(this);
}

// The selection is subtracted because the new text replaces it. With limit 10, 8 characters and 3
// selected, inserting 6 gives 11 and is refused. With 15 characters already there and 5 selected,
// inserting 4 gives 14, which is over the limit but shorter than before, so it passes.
bool CTextEdit::overLimit(int inserted) const
{
    if (lengthLimit < 0)
        return false;
    const int now = toPlainText().size();
    const int after = now - textCursor().selectedText().size() + inserted;
    return after > lengthLimit && after > now;
}

void CTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Refused whole rather than cut: a cut paste would lose its end without a word.
    if (source && source->hasText() && overLimit(source->text().size()))
        return;
    AweasomePlainTextEdit::insertFromMimeData(source);
}

void CTextEdit::keyPressEvent(QKeyEvent *e)
{
    // Return and Enter are named because their text is a control character, which isPrint rejects,
    // yet they add a line break.
    const bool typing = !e->text().isEmpty()
                        && (e->text().at(0).isPrint() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
    if (typing && !(e->modifiers() & Qt::ControlModifier) && overLimit(e->text().size())) {
        // Accepting the refused key keeps Qt from passing it on to the parent widget.
        e->accept();
        return;
    }
    // Erasing in an empty editor moves no cursor, so slotEditText would not run; the mark is set
    // here instead.
    const bool erase = e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace;
    if (resetModifier && !isReadOnly() && erase && !*resetModifier && isMassEditMarked(this))
        markMassEditEdited(this);
    AweasomePlainTextEdit::keyPressEvent(e);
}

void CTextEdit::keyReleaseEvent(QKeyEvent *e)
{
    // The form never sees this release, so Control would otherwise stay down for it.
    if (resetModifier)
        *resetModifier = false;
    AweasomePlainTextEdit::keyReleaseEvent(e);
}

void CTextEdit::mousePressEvent(QMouseEvent *e)
{
    // A click at the place where the cursor already stands sends no cursor signal, so the mark is
    // taken back here as well.
    if (e->button() == Qt::LeftButton && modifierDown() && isMassEditMarked(this))
        resetMassEditMarker(this);
    AweasomePlainTextEdit::mousePressEvent(e);
}

void CTextEdit::focusOutEvent(QFocusEvent *e)
{
    emit focusOut();
    AweasomePlainTextEdit::focusOutEvent(e);
}

void CTextEdit::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        AweasomePlainTextEdit::dragEnterEvent(e);
}

// Qt delivers a drop only while the drag is accepted, so moves need the same answer as the entry.
void CTextEdit::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        AweasomePlainTextEdit::dragMoveEvent(e);
}

void CTextEdit::dragLeaveEvent(QDragLeaveEvent *e)
{
    AweasomePlainTextEdit::dragLeaveEvent(e);
    e->accept();
}

// A stored mode answers without a question. Without settings the question comes up for each file.
CTextEdit::DropChoice CTextEdit::askDropChoice()
{
    CAppSettings *settings = document ? document->settings : nullptr;
    const quint8 mode = settings ? settings->imageCopyMode : dropAsk;
    if (mode == dropLink)
        return DropChoice::Link;
    if (mode == dropCopy)
        return DropChoice::Copy;
    const int answer = askCopyOrShortcut(translateText(QStringLiteral("Question")),
                                         translateText(QStringLiteral("Copy file inside database")) + QLatin1Char('\n')
                                             + translateText(QStringLiteral("or add shortcut?")),
                                         settings, this);
    switch (answer) {
    case answerClosed:
        return DropChoice::Stop;
    case answerCopy:
        return DropChoice::Copy;
    case answerCopyRemembered:
        // Stored at once, so the remaining files of the same drop are no longer asked about.
        if (settings)
            settings->imageCopyMode = dropCopy;
        return DropChoice::Copy;
    case answerLinkRemembered:
        if (settings)
            settings->imageCopyMode = dropLink;
        return DropChoice::Link;
    // A result with no constant above links this file only and remembers nothing.
    default:
        return DropChoice::Link;
    }
}

// Pass the message untranslated; it is translated here, while the file name is shown as it is.
void CTextEdit::showDropError(const QString &english, const QString &fileName)
{
    showInfoBox(translateText(QStringLiteral("Error")),
                translateText(english) + QLatin1Char('\n') + QLatin1Char('"') + fileName + QLatin1Char('"'),
                document ? document->settings : nullptr, this);
}

QString CTextEdit::copyIntoCollection(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString folder = customFilesFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        showDropError(QStringLiteral("Can't create file!"), name);
        return QString();
    }
    const QString target = folder + name;
    // exists() follows links and is false for one whose target is gone, but such a link still
    // occupies the name.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        showDropError(QStringLiteral("File already exist"), name);
        return QString();
    }

    // Written under a temporary name and renamed only when complete, without replacing, so a
    // failed copy leaves nothing behind that would block the next try, and a file that appeared
    // meanwhile is never overwritten.
    QFile source(path);
    // Created in the target folder so that the final rename stays within one file system. Until
    // auto-removal is switched off, each early return deletes the partial copy.
    QTemporaryFile copy(folder + QStringLiteral(".copy-XXXXXX"));
    // A pipe dropped here would keep the open waiting for good.
    bool ok = openRegularFile(source) && copy.open();
    while (ok && !source.atEnd()) {
        // Reads up to 65536 bytes: a file of 100000 takes two rounds, 65536 and 34464. An empty
        // chunk before the end means a read error and stops the loop, which would otherwise spin.
        // An empty file skips the loop and is copied as empty.
        const QByteArray chunk = source.read(1 << 16);
        ok = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    if (ok) {
        // Closing flushes buffered data, so a write error such as a full disk may show only now;
        // the error is therefore checked after it.
        copy.close();
        ok = copy.error() == QFileDevice::NoError && CheckedFileWriter::renameToFreeName(copy.fileName(), target);
    }
    if (!ok) {
        showDropError(QStringLiteral("Can't create file!"), name);
        return QString();
    }
    copy.setAutoRemove(false);
    return QString::fromLatin1(customFilesScheme) + encodedPath(QLatin1Char('/') + name);
}

void CTextEdit::dropEvent(QDropEvent *e)
{
    if (!e->mimeData()->hasUrls()) {
        AweasomePlainTextEdit::dropEvent(e);
        return;
    }
    e->acceptProposedAction();
    const QList<QUrl> urls = e->mimeData()->urls();

    // Links go below the line holding the text cursor, not where the mouse let go. Moving the
    // cursor also clears the selection, which the insertion would otherwise replace.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::EndOfBlock);
    setTextCursor(cursor);

    for (const QUrl &url : urls) {
        // Only files can be copied or linked; a web address dropped here has no local path.
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        // Stop ends the whole drop, but links inserted for earlier files stay.
        const DropChoice choice = askDropChoice();
        if (choice == DropChoice::Stop)
            return;
        QString link;
        if (choice == DropChoice::Link)
            link = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        else
            link = copyIntoCollection(path);
        // A failed copy returns an empty link and has already told the user, so the loop goes on
        // with the next file.
        if (!link.isEmpty())
            insertPlainText(QLatin1Char('\n') + link);
    }
}

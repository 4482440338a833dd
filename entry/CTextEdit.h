#pragma once

#include "AweasomePlainTextEdit.h"

class CDataFile;
class QUrl;

// The editor of Text fields. Files dropped on it are copied into the collection's own
// "custom-files" folder and linked, or linked where they are.
class CTextEdit : public AweasomePlainTextEdit
{
    Q_OBJECT
public:
    // `resetModifier` points at the entry form's Control flag; without it the editor does no
    // mass-edit marking. The document gives the custom files folder and the settings.
    CTextEdit(bool *resetModifier, QString stylePrefix, QWidget *parent, CDataFile *document);

    // The folder a copied file goes to: the document's folder, its file name without ".znt",
    // then "custom-files"; empty while the document has no file yet.
    QString customFilesFolder() const;

    // The marker's reset operation: the filling calls it after setting the text, which moved
    // the cursor and so marked the editor edited.
    void ready();

    // Typed and pasted text may not make the text longer than `limit` (negative: no limit).
    // A longer text set by the program stays whole, and shortening it is always allowed.
    void setLengthLimit(int limit) { lengthLimit = limit; }

signals:
    void focusOut();

public slots:
    void slotEditText();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    enum class DropChoice { Link, Copy, Stop };

    bool modifierDown() const { return resetModifier && *resetModifier; }
    DropChoice askDropChoice();
    // Copies into the custom files folder and returns the text to insert; empty (after telling
    // the user) when the file is not copied.
    QString copyIntoCollection(const QString &path);
    void showDropError(const QString &english, const QString &fileName);

    // Whether replacing the selection by `inserted` characters passes the length limit.
    bool overLimit(int inserted) const;

    bool *resetModifier;
    CDataFile *document;
    int lengthLimit = -1;
};

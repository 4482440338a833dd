#pragma once

#include "idNameImg.h"

#include <QList>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

class AweasomePushButton;
class ButtonsWgt;
class CAppSettings;
class CDataFile;
class CEListWidget;
class CStorage;
class QLabel;
class QListWidgetItem;

// The entry form's editor of an Image List or Icon field: a strip of five buttons and a list of
// thumbnails with captions. Pictures are imported into the collection's image store (chooser or
// drop), then renamed, reordered, retouched, deleted or cleared here; `entries` is what the
// form's write-back stores into the item.
//
// Invariant after every operation: the list has one row per entry, in the same order, and row i
// holds the id of entry i under Qt::UserRole.
class CImageManager : public QWidget
{
    Q_OBJECT
public:
    // Pictures above this count are never accepted, whatever the caller asks for.
    static constexpr int kMostImages = 36;

    // `ownerForm` (may be null) parents the boxes that speak for the whole form.
    CImageManager(QWidget *parent, int maximum, CStorage *store, CAppSettings *settings, QWidget *ownerForm,
                  double scale);
    ~CImageManager() override;

    // Shows a picture that already is in the store.
    void addEntry(const idNameImg &entry);
    void clearEntries();
    void updateButtons();
    // Marks the picture list and gives it its borderless sheet again, for an owner that
    // restyled the list after construction.
    void styleImageList();
    // Imports one picture file; false tells a batch to stop.
    bool addImageFile(const QString &path);

    CEListWidget *thumbList() const { return list; }
    AweasomePushButton *addButton() const { return m_addButton; }
    AweasomePushButton *deleteButton() const { return m_deleteButton; }
    AweasomePushButton *clearButton() const { return m_clearButton; }
    AweasomePushButton *editButton() const { return m_editButton; }
    AweasomePushButton *moveFirstButton() const { return m_moveFirstButton; }
    // Add, Delete, Clear, Edit Image, Move to First.
    const QList<ButtonsWgt *> &buttonEntries() const { return buttons; }
    QLabel *separatorLabel() const { return separator; }

    int maxImages = kMostImages;
    CDataFile *document = nullptr; // set by the entry form; null without one
    bool scaleOnImport = false;
    QSize importSize;
    QList<idNameImg> entries;

public slots:
    void OnAddImage();
    void OnDeleteImage();
    void OnChangeImage();
    void OnClearAll();
    void OnMoveFirst();
    void OnEditImageName();
    void OnMoved();
    void OnSelected();
    void OnItemDoubleClicked(QListWidgetItem *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    AweasomePushButton *makeButton(int glyph, const char *tooltip);
    void applyGridSize();
    void appendRow(const idNameImg &entry, const QIcon &icon);
    // The stored picture of an id fitted into a thumbnail cell; an empty icon without one.
    QIcon storedIcon(int id);
    // Imports the files in order under a progress window, up to the first refusal. With
    // `imagesOnly` a file without a picture suffix is passed over.
    void importBatch(const QStringList &paths, bool imagesOnly);
    void showFileError(const QString &path);
    void layoutStrip();

    CStorage *store = nullptr;        // not owned
    CAppSettings *settings = nullptr; // not owned
    QWidget *ownerForm = nullptr;
    double scale = 1.0;
    QSize thumbSize;
    int pressedRow = -1;

    AweasomePushButton *m_addButton = nullptr;
    AweasomePushButton *m_deleteButton = nullptr;
    AweasomePushButton *m_clearButton = nullptr;
    AweasomePushButton *m_editButton = nullptr;
    AweasomePushButton *m_moveFirstButton = nullptr;
    QList<ButtonsWgt *> buttons;
    std::vector<std::unique_ptr<ButtonsWgt>> m_ownedButtons;
    CEListWidget *list = nullptr;
    QLabel *separator = nullptr;
};

#pragma once

#include "CDataFile.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class AweasomeListWidget;
class CAppSettings;
class CCamWidget;
class CCategoryManager;
class CStorage;
class CWebPage;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTimer;
class ScrollArea;

// The body of the item entry window: a stack of pages in a scroll area on the left, the page
// tabs on the right and a row of buttons at the bottom. One form serves every item edited in
// a document (and, in its own window, the document's default field values).
class CEntryDlg : public QWidget
{
    Q_OBJECT
public:
    // The data role that marks the tab of the first form page (its value is the role itself).
    static constexpr int firstFormPageRole = 389;
    // Logical sizes of the form at scale 1; the scale shrinks so that the height fits the screen.
    static constexpr int baseWidth = 800;
    static constexpr int baseHeight = 570;
    // Below this width OK leaves the middle and follows the navigation buttons.
    static constexpr int narrowWidth = 560;
    static constexpr int resizeDelayMs = 100;

    CEntryDlg(QWidget *parent, CStorage *storage, CAppSettings *settings, bool defaultValuesMode);
    ~CEntryDlg() override;

    // The interface scale of the settings, made smaller when the form at that scale would be
    // higher than the screen less 100 pixels.
    static double fittedScale(const CAppSettings *settings);

    QList<QPushButton *> navButtons() const;

    // Copies the record's values, one slot per field of the structure (empty for fields
    // without a value), for Cancel to bring back. Nothing without a document and a record.
    void snapshotRecord();
    // Puts the copy back into the record it was taken of: the record's nodes are freed and the
    // copy's nodes become the record's. Nothing without a record or a copy of that record.
    void restoreRecord();
    bool hasSnapshot() const { return snapshotHeld; }
    // Lets the form follow a Tags editor's renumbering of its field's values.
    void watchTagPositions(CCategoryManager *tagsEditor);
    // The camera of the images page; its pictures come to OnImageCaptured.
    void attachCamera(CCamWidget *camera);

    void ensureMinimumWindowSize();
    // The resize layout, as a resize event runs it.
    void layoutForm();

    // Context
    CStorage *storage = nullptr;      // not owned
    CAppSettings *settings = nullptr; // not owned
    bool defaultValuesMode = false;

    // Sizes
    double zoomPercent = 100;
    double formScale = 1.0;
    int rowHeight = 40;
    QSize pageSize;
    QSize areaSize;

    // Flags
    bool pagesBuilt = false;
    bool areaKnown = false;
    bool firstFormShown = true;
    bool saveWithoutClosing = true;
    bool massEdit = false;
    bool ctrlDown = false; // every field editor reads it through its address
    bool enterDown = false;

    // Document and record
    CDataFile *document = nullptr;          // not owned
    CDataFile::slinedata *record = nullptr; // not owned
    int itemId = -1;
    QList<CDataFile::sfielddata *> recordSnapshot; // owned until a restore hands them over
    QDateTime snapshotTime;
    int exitCode = -1; // -1 while open or closed without saving

    // Window parts
    ScrollArea *scrollArea = nullptr;
    QStackedWidget *pageStack = nullptr;
    AweasomeListWidget *tabList = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *prevButton = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *editTemplateButton = nullptr;
    QList<QListWidgetItem *> pageItems;
    QList<QWidget *> pageWidgets;

    // Parts of the web-search and images pages; null until the pages are built.
    QLabel *pickHintLabel = nullptr;
    QWidget *webContainer = nullptr;
    QGraphicsScene *scene = nullptr;
    QGraphicsView *graphicsView = nullptr;
    CCamWidget *cameraWidget = nullptr;
    CWebPage *hiddenPage = nullptr; // owned

    QTimer *requestTimer = nullptr; // the time limit of a web search
    QTimer *resizeTimer = nullptr;
    int searchKind = 0;
    QString jQueryScript;
    QString title;

signals:
    void moveLeft();
    void moveRight();
    void itemUpdated(CDataFile::slinedata *ld);

public slots:
    // Control, Return and Enter set their flags; every key then goes on to the window.
    void keyPressEvent(QKeyEvent *ev) override;
    void timerResize();
    // The form owns the picture from here on.
    void OnImageCaptured(QImage *img);
    void OnChangeTab(QListWidgetItem *current, QListWidgetItem *previou);
    // A Tags editor renumbered its field's values (-1: deleted): the copy that Cancel restores
    // follows, so it never brings back positions that now name another value or none.
    void remapSnapshotTags(int fieldIndex, const QVector<int> &oldToNew);

protected:
    void keyReleaseEvent(QKeyEvent *ev) override;
    void paintEvent(QPaintEvent *ev) override;
    void resizeEvent(QResizeEvent *ev) override;
    void showEvent(QShowEvent *ev) override;

private:
    void styleFormParts();
    QPushButton *makeButton(const QString &text, int width, const char *property);
    // Control and Return are tracked whether the key came to the form or through the pages.
    void trackShortcutKeys(const QKeyEvent *ev);
    void freeSnapshot();

    bool snapshotHeld = false;
    // The record the snapshot was taken of; a restore goes nowhere else.
    const CDataFile::slinedata *snapshotOf = nullptr;
};

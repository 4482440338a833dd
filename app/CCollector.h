#pragma once

#include "CDataFile.h"
#include "CStorage.h"

#include <QWidget>

class AweasomePopupMenu;
class AweasomePopupMenuColumnar;
class CAppSettings;
class CProgressDialog;
class CStatusWidget;
class CTab;
class QHBoxLayout;
class QSplitter;
class QVBoxLayout;

// The controller of the application: the only child of the main window. It owns the
// settings, the image store and the document, builds the panes and the status line, and
// carries every command as a slot. Its implementation is spread over CCollector_*.cpp by
// concern.
class CCollector : public QWidget
{
    Q_OBJECT
public:
    explicit CCollector(QWidget *parent = nullptr);
    // Writes the window geometry and the splitter sizes into the settings and saves them.
    ~CCollector() override;

    // Shows one widget in the content area under the ribbon. Whatever was shown there is
    // hidden and taken out, never deleted; a null widget leaves the area empty.
    void addWidgetRedesignContentLayput(QWidget *wgt);

    // The program the ".znt" file association starts: the running executable, unless a
    // test has named another.
    static QString programPath();
    static void setProgramPath(const QString &path);

    QHBoxLayout *mainLayout = nullptr;
    QWidget *contentArea = nullptr;
    QHBoxLayout *contentAreaLayout = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    int topBarHeight = 60; // fixed height of the ribbon
    int logicalScreenWidth = 0;
    bool isParentMaximized = false;
    CTab *ribbon = nullptr;
    QSplitter *outerSplitter = nullptr;
    QSplitter *innerSplitter = nullptr;
    CStatusWidget *stat = nullptr;
    CAppSettings *settings = nullptr;              // a Qt child
    CStorage::sImageSettings *imageSettings = nullptr; // owned
    CStorage *m_pStorage = nullptr;                // a Qt child
    CDataFile *datafile = nullptr;                 // owned
    CDataFile::sdocdata *doc = nullptr;            // datafile's doc
    int thumbSize = 64;
    CProgressDialog *loadingBarData = nullptr;
    CDataFile::sFormulaElement fastSearchParam;
    AweasomePopupMenuColumnar *fieldListMenu = nullptr; // no parent, owned
    AweasomePopupMenu *cardTemplatePopup = nullptr;

public slots:
    // Category manager command (CCollector_categories.cpp): edits the Tags fields' values.
    void OnCategoryManager();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // First start and shipped files (CCollector_firststart.cpp).
    void copySamplesOnFirstStart();
    void installShippedParsers();
    void installPreviewTemplates();

    // File association (CCollector_association.cpp).
    void writeFileAssociation();
    void runDesktopDatabaseTool(const QString &tool, const QString &folder);
    void waitForDesktopDatabaseTools();

    // Keeps the status line at the bottom-left of the content area, above the panes.
    void placeStatusLine();
};

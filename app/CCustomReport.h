#pragma once

#include "CTemplateInfo.h"

#include <QList>
#include <QString>
#include <QWidget>

class AweasomeListWidget;
class AweasomePushButton;
class CAppSettings;
class CDataFile;
class CListWidget;
class QFile;
class QLabel;
class QPushButton;

// Where a print run goes.
enum ReportOutput {
    ReportToPrinter = 0,
    ReportToPdf = 1
};

// The report manager (the body of CCustomReportWin): the report templates of the open
// collection, which are "report" + N + ".ztr" files in its image folder, listed with their
// stored previews; new, edited, added, copied and deleted there; printed or written as PDF
// filled with the items of the main window's grid, or with the records an opener preset.
//
// The list is read again from the folder after every change, so it shows what is on disk.
class CCustomReport : public QWidget
{
    Q_OBJECT

public:
    CCustomReport(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    // The templates listed, in the folder's own order; a row keeps its index + 1 under role 256.
    QList<CTemplateInfo> templates;
    QPushButton *doneButton = nullptr;
    CDataFile *doc;         // not owned
    CAppSettings *settings; // not owned
    AweasomeListWidget *list = nullptr;
    QLabel *previewLabel = nullptr;
    AweasomePushButton *printButton = nullptr;
    AweasomePushButton *pdfButton = nullptr;
    AweasomePushButton *editButton = nullptr;
    AweasomePushButton *newButton = nullptr;
    AweasomePushButton *copyButton = nullptr;
    AweasomePushButton *deleteButton = nullptr;
    AweasomePushButton *addButton = nullptr;
    // The records of the next print run when no list pane is set (the wizards fill it); a run
    // from the list pane leaves the records it printed here.
    QList<int> recordIndexes;
    QList<AweasomePushButton *> iconButtons;
    // The main window's list pane: printing then takes the grid's selected or visible items.
    CListWidget *listPane = nullptr;
    // The last template row chosen; kept across every re-listing while that row still exists.
    int currentRow = 0;
    bool stopRequested = false;
    // The highest N a new template file may take.
    int lastReportNumber = 999999;

    // The folder the templates live in: the collection's image folder, with a trailing slash;
    // empty while the collection has none.
    QString reportFolder() const;
    // The first "report" + N + ".ztr" of the folder, N counting up from 1, that no file takes;
    // empty when every N up to lastReportNumber is taken (or there is no folder).
    QString nextFreeFileName() const;
    // Reads the head of a template file into `info` (its path set); false when the file cannot
    // be read or its head does not pass, so that it is not listed.
    bool readTemplateHeader(const QString &path, CTemplateInfo *info) const;
    // Makes current the first row whose template lies at `path`; nothing when none does.
    void selectReportByPath(const QString &path);
    // The listed entry of the current row; null without one.
    const CTemplateInfo *currentTemplate() const;

    void scanReportFolder();
    void fillTemplateList();
    void updateButtons();

    // One print run of the current template (see CCustomReport_print.cpp).
    void printReport(ReportOutput output);

public slots:
    void onStopReport();
    void OnOk();
    void OnNew();
    void OnItemChanged();
    void OnEdit();
    void OnAdd();
    void OnCopy();
    void OnDelete();
    void OnPrint();
    void OnPDF();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void placeWindow();
    AweasomePushButton *makeIconButton(const char *caption, int glyph, const char *iconColour);
    // The record indexes of the grid's chosen rows in the order they are shown; false when the
    // run must end (the scope question closed, or a row that names no record).
    bool recordsFromGrid(QList<int> *records);
    // Says "Can't save report!" with the report folder and why no new template file can be named
    // there (every free name taken, or no folder).
    void noFreeName();
    // A template file copied into the folder under the next free name; the copy's path, empty
    // (after a message) when nothing was copied.
    QString copyIntoFolder(const QString &source);
    // Opens a file the user named, only when it is a regular file; otherwise says "Can't open
    // file!" with its path and the reason, and returns false.
    bool openChosenFile(QFile &file, const QString &path);
    // Whether the file at `path` reads whole as a report template: its head and its pages. When
    // it does not, `reason` says why for a template read but refused (its pictures, an element
    // no page shows), and is empty for a file that is damaged or of another kind.
    bool readsAsTemplate(const QString &path, QString *reason) const;
    // Says that the template shown as `name` (its title or file name) cannot be used, and why.
    void sayUnusable(const QString &name, const QString &reason);
};

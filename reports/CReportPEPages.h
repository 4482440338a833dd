#pragma once

#include <QPointer>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CIconList;
class QPushButton;

// The creator's side panel: the template's pages above, its blocks below, each a tile list with
// add, delete and properties buttons. The panel only builds and lays out these widgets and polls
// the two lists' drags every 30 ms; the creator window fills the lists and connects the buttons
// and the lists' signals.
class CReportPEPages : public QWidget
{
    Q_OBJECT
public:
    CReportPEPages(CDataFile *doc, CAppSettings *settings, QWidget *parent = nullptr);
    ~CReportPEPages() override;

    CDataFile *doc;
    CAppSettings *settings;
    QPushButton *addBlockButton;
    QPushButton *deleteBlockButton;
    QPushButton *blockPropertiesButton;
    QPushButton *addPagesButton;
    QPushButton *deletePagesButton;
    QPushButton *pagesPropertiesButton;
    CIconList *pagesList;
    CIconList *blocksList;
    // The creator window, three levels up, over which dragged tiles float; the panel's own
    // window when it has fewer ancestors.
    QPointer<QWidget> dragSurface;
    // The poll of the lists' press and drag: it runs from a press on a tile until neither list
    // follows one (-1 while it does not run).
    int timerId = -1;

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startPolling();
    QPushButton *makeButton(int glyph, const char *toolTip);
    void styleButton(QPushButton *button);
};

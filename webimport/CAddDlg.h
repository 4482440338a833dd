#pragma once

#include "CParserTools.h"

#include <QPoint>
#include <QString>

class AweasomeComboBox;
class AweasomeListWidget;
class AweasomePushButton;
class CAppSettings;
class CDataFile;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QToolButton;
class Script;

// The form of "Add": the user types a title or a code, the catalogue is searched as they type
// (through the "Colnect" parser, category "Stamps"), and the stamp picked from the list is
// fetched and made a record through the collection's field mapping; "Manual" makes a record of
// the typed texts alone. The record is handed to the caller through `record` and `addStatus`
// (-1 nothing, 0 manual, 1 from the web); it is never added to the collection here.
//
// Picture and detail downloads wait in local event loops, so ticks, clicks and the host's
// signals re-enter the form while a list is filled or an item is fetched; the flags below carry
// those requests into the listing. Once the wrapper is closed nothing more is listed or taken.
class CAddDlg : public CParserTools
{
    Q_OBJECT
public:
    CAddDlg(CDataFile *document, CAppSettings *settings, QWidget *parent);
    ~CAddDlg() override;

    bool resultsReady = true;
    bool pendingManual = false;
    QString windowTitleText;
    QLabel *titleLabel = nullptr;
    QLabel *codeLabel = nullptr;
    QLabel *parserLabel = nullptr;
    QLabel *languageLabel = nullptr;
    QLineEdit *titleEdit = nullptr;
    QLineEdit *codeEdit = nullptr;
    AweasomePushButton *clearTitleButton = nullptr;
    AweasomePushButton *clearCodeButton = nullptr;
    AweasomePushButton *autoAddButton = nullptr;
    AweasomePushButton *manualButton = nullptr;
    QToolButton *parserSettingsButton = nullptr;
    AweasomeListWidget *resultList = nullptr;
    AweasomeComboBox *parserCombo = nullptr;
    AweasomeComboBox *languageCombo = nullptr;
    int tickTimerId = -1;
    CAppSettings *settings = nullptr;
    QString searchedTitle;
    QString searchedCode;
    QString lastTitle;
    QString lastCode;
    int stableTicks = 0;
    bool searchRestarted = false;
    bool fillingResults = false;
    bool pendingAdd = false;
    int addStatus = -1;
    bool controlsEnabled = false;
    Script *parserHost = nullptr;
    bool dragging = false;
    QPoint pressPos;

    // The language part of a stored "parsersName"; empty when it names none.
    static QString savedLanguage(const QString &stored);

    void applyStyle();
    void setButtonColors();
    void initParsers();
    void runSearch(QString title, QString code);
    void addSelected(bool fromButton);
    void enableControls();
    void disableControls();
    void setControlsEnabled(bool on);

    // The wrapper has been closed: nothing more is listed, fetched or handed over.
    bool isClosed() const { return wrapperClosed; }

signals:
    void signalNextStep();

public slots:
    void getFields(QString str);
    void getFields();
    void OnAdd();
    void OnManual();
    void OnItemDoubleClicked(QListWidgetItem *item);
    void slotParserSel(QString sIndex, QString item);
    void slotParserSave(int id);
    void slotOpenParserSet();
    void searchResult(QStringList images, QStringList names, QStringList ids);
    void statusMes(QString message);
    void finish(bool b);
    void autoAddButtonClicked();
    void autoManualButtonClicked();

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startTick();
    void stopTick();
    void closeWrapper();
    void showSingleLine(const QString &text);

    bool wrapperClosed = false;
    // An item was asked for and its detail is awaited.
    bool fetching = false;
    // Counts listings: a listing that sees a newer one has begun stops and leaves it alone.
    int listingRun = 0;
};

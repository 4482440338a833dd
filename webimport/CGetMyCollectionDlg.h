#pragma once

#include "CParserTools.h"

#include <QString>
#include <QStringList>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomePushButton;
class CAppSettings;
class CDataFile;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Script;

// The form of "Import from Colnect" (mode 0) and "Sync with Colnect" (mode 1): the collector's
// collection or wish list kept on the catalogue comes into the open collection as new records
// (import), or the collection is made to mirror it (sync: records whose link names no item of
// the list go, after the user agreed, and the list's items without a record are added). Records
// and on-line items meet through one field, the links field, which holds the item page's address
// the catalogue parser made (Script::colnectIdFromLink reads the item's number out of it).
//
// The form's own host talks to the site. Its waits are local event loops, so the host's signals
// (checkLinks, blockInterface, progress, messageSuccessful, error) and the user's Abort re-enter
// the form while Script::setCheckedLink is still on the stack; records are added and removed
// only from those slots. The form owns its host.
class CGetMyCollectionDlg : public CParserTools
{
    Q_OBJECT
public:
    CGetMyCollectionDlg(CDataFile *document, int mode, QWidget *parent);
    ~CGetMyCollectionDlg() override;

    // Decimals of the progress text; the host sets them for the number of items.
    int decimalPlaces = 1;
    // 0 idle or stopped before the list; 1 the host reported success; -1 Abort (or the window's
    // close) after success. The caller refreshes its views when it is not 0.
    int resultCode = 0;
    // 0 import, 1 sync.
    int mode = 0;
    // Header index of the links field; -1 until a start found it. Kept between starts.
    int linksField = -1;
    bool onlyNew = true;

    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *loginCaption = nullptr;
    QLabel *categoryCaption = nullptr;
    QLabel *languageCaption = nullptr;
    QLineEdit *loginEdit = nullptr;
    AweasomeComboBox *giCBSearchIndex = nullptr;
    AweasomeComboBox *giCBLang = nullptr;
    AweasomeCheckBox *onlyNewBox = nullptr;
    AweasomeCheckBox *wishListBox = nullptr;
    AweasomePushButton *settingsButton = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *abortButton = nullptr;
    CAppSettings *settings = nullptr;
    Script *scriptEngine = nullptr;

    // The link text of a record in the links field: its String value, else its Text value, else
    // its Category value; "" without a links field.
    QString recordLink(const CDataFile::slinedata *record) const;
    // The question before a sync removes the records at the positions `absent` (last first):
    // how many, and their titles with those that have no link marked.
    QString absentQuestion(const QList<int> &absent) const;

    void initParsers();
    // The host is fetching items: Abort (or the window's close) waits for it to stop, which
    // closes the window.
    bool holdsWindow() const;

public slots:
    void setDecimaPlaces(int val);
    void onAbort();
    void onStart();
    void slotParserSel(QString lang);
    void slotParserSelLang(int id);
    void disableControls();
    void enableControls();
    void getFields();
    void slotOpenParserSet();
    void progressSync(double val, QString mes);
    void messageSuccessful(QString mes);
    void finishDetailSearch(bool b);
    void slotSetOnlyNew(bool b);
    void error(QString mes);
    void checkLinks(QStringList ids);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();
    // The catalogue parser's field list as the mapping reads it ("" until the host has it).
    QString parserSelection();
    void closeWrapper();
    // One pass of Start: false when it asked for the links mapping to be set and must run again.
    bool startOnce();
    void setControlsEnabled(bool on);
    // Says why the dialog cannot start, over the status line and the progress bar (which has
    // nothing to show then), and greys out the controls.
    void showStartRefused(const QString &text);
    // Stores "Links" -> "links" in the mapping the mapping object wrote; false when the stored
    // mapping has no "Links" entry to change.
    bool storeDefaultLinks(const QString &storedBefore);

    // Abort (or the window's close) came: a list that still arrives is not acted on.
    bool stopped = false;
    // Abort came while items were fetched: the window waits for the host to stop.
    bool stopping = false;
    // How many items the run asked the host for, for the summary of those that failed.
    int askedItems = 0;
};

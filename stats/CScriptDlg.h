#pragma once

#include <QString>
#include <QWidget>

class AweasomeListWidget;
class AweasomePlainTextEdit;
class CAppSettings;
class CDataFile;
class CSDLItem;
class QLabel;
class QListWidgetItem;
class QPushButton;

// The body of the script editor (lives in CScriptDlgWin): the script or formula text of a
// data-set tile, the document's fields and the operators and functions to insert by double
// click. A Script tile (kind 14) also gets the "DB" operations and a console where Run shows
// what the script gives on the open collection; a Formula tile (kind 13) gets "Item ID".
//
// The tile's `script` changes only on Ok; both Ok and Cancel close the wrapper, so callers
// read the tile rather than exec's result.
class CScriptDlg : public QWidget
{
    Q_OBJECT
public:
    CScriptDlg(CDataFile *datafile, CAppSettings *settings, CSDLItem *item, QWidget *parent);

    // The body's height for the tile's kind; the width is always kWidth.
    static constexpr int kWidth = 500;
    int dialogHeight() const;
    bool isScriptKind() const;

    QString title;
    QPushButton *okButton;
    QPushButton *cancelButton;
    AweasomeListWidget *fieldList;
    AweasomeListWidget *functionList;
    AweasomePlainTextEdit *editor;
    AweasomePlainTextEdit *console = nullptr; // Script kind only
    QLabel *hintLabel;
    QLabel *fieldsLabel;
    QLabel *functionsLabel;
    QLabel *consoleLabel = nullptr; // Script kind only
    QPushButton *clearButton;
    QPushButton *runButton = nullptr; // Script kind only
    CAppSettings *settings; // not owned
    CDataFile *datafile;    // not owned
    CSDLItem *item;         // not owned
    bool dragging = false;
    bool leaving = false; // Cancel closes the window: it asks nothing more
    int pressX = 0; // where the body was pressed, in its own coordinates
    int pressY = 0;

public slots:
    void OnExit();
    void OnHide();
    void OnOk();
    void OnItemDoubleClicked(QListWidgetItem *row);
    void OnOpsDoubleClicked(QListWidgetItem *row);
    void slotRunScript();
    void OnClear();

public:
    // The text differs from the tile's: the window's close asks whether to keep it.
    bool hasChanges() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillFieldList();
    void insertAtCursor(const QString &text);
};

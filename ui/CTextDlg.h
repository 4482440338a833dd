#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class AweasomeComboBox;
class AweasomeFontComboBox;
class CAppSettings;
class QAction;
class QPushButton;
class QTextEdit;
class QToolButton;

// The "Style" dialog's body: family, size, bold, italic and underline, shown on a sample text
// in a read-only preview. Lives in CTextDlgWin. The caller sets the font and the sample,
// runs the wrapper, and takes textFont() when `result` is 0.
class CTextDlg : public QWidget
{
    Q_OBJECT
public:
    CTextDlg(void *context, CAppSettings *settings, QWidget *parent);

    // A font without a family means Arial 9 pt.
    void setTextFont(QFont f);
    void setText(QString text);
    QFont textFont();

    QPushButton *okButton;
    QPushButton *cancelButton;
    void *context; // kept for the caller; unused here
    CAppSettings *settings;
    QTextEdit *previewEdit;
    QString text;
    QFont font;
    int alignment;
    QColor textColor;
    int result = -1; // 0 after OK
    QToolButton *boldButton;
    QToolButton *italicButton;
    QToolButton *underlineButton;
    AweasomeComboBox *sizeCombo;
    AweasomeFontComboBox *familyCombo;

public slots:
    void OnTextFamily(QString Family);
    void OnTextSize(QString SizeStr);
    void OnTextItalic();
    void OnTextBold();
    void OnTextUnderline();
    void OnTextAlign(QAction *a);
    void OnTextColor();
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWrapper(bool accepted);
};

#pragma once

#include <QWidget>

class AweasomeLineEdit;
class AweasomePushButton;
class CAppSettings;
class CDataFile;
class QHBoxLayout;

// The ribbon's search box: a settings button left of the search text and a clear button
// inside the field's right end. The box only edits the text; the controller listens to the
// field's own textEdited and does the searching.
class AweasomeFastSearch : public QWidget
{
    Q_OBJECT
public:
    explicit AweasomeFastSearch(CDataFile *document = nullptr, QWidget *parent = nullptr);
    ~AweasomeFastSearch() override;

    AweasomePushButton *settingsButton() const { return m_settingsButton; }
    AweasomeLineEdit *textField() const { return m_textField; }
    AweasomePushButton *clearButton() const { return m_clearButton; }
    CDataFile *document() const { return m_document; }
    CAppSettings *settings() const { return m_settings; }

signals:
    // Connected to the field's own textEdited: emitting it counts as an edit by the user.
    // (It hides QWidget's repaint slots of the same name; call those through QWidget.)
    void update(QString str);

public slots:
    void OnClear();
    void OnTextEdited(QString text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QHBoxLayout *m_layout = nullptr;
    AweasomePushButton *m_settingsButton = nullptr;
    AweasomeLineEdit *m_textField = nullptr;
    AweasomePushButton *m_clearButton = nullptr;
    CDataFile *m_document = nullptr;    // not owned
    CAppSettings *m_settings = nullptr; // the document's; not owned
};

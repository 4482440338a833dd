#pragma once

#include <QWidget>

class AweasomeLineEdit;
class AweasomePushButton;
class QHBoxLayout;

// The ribbon's search box: a settings button left of the search text and a clear button
// right of it. What a search does is the collection views' business; this is the frame they
// fill in.
class AweasomeFastSearch : public QWidget
{
    Q_OBJECT
public:
    explicit AweasomeFastSearch(QWidget *parent = nullptr);
    ~AweasomeFastSearch() override;

    AweasomePushButton *settingsButton() const { return m_settingsButton; }
    AweasomeLineEdit *textField() const { return m_textField; }
    AweasomePushButton *clearButton() const { return m_clearButton; }

private:
    QHBoxLayout *m_layout = nullptr;
    AweasomePushButton *m_settingsButton = nullptr;
    AweasomeLineEdit *m_textField = nullptr;
    AweasomePushButton *m_clearButton = nullptr;
};

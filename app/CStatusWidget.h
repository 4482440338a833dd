#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QTimer;

// The controller's short-lived message line. A line stays for a second, then drifts up
// while it fades out, and is gone after two seconds; the newest line is at the bottom.
// Callers pass texts already translated.
class CStatusWidget : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString text;
        int age = 0; // milliseconds
    };

    explicit CStatusWidget(QWidget *parent = nullptr);

    void addMessage(const QString &text);
    // Reuses the newest line while it is younger than a second, so that a quick series of
    // messages shows as one line.
    void showMessage(const QString &text);

    // Newest first.
    const QVector<Entry> &entries() const { return m_entries; }
    // How far above the bottom edge a line of this age is drawn (before the rows of the
    // newer lines are added), and with which alpha.
    int lineOffset(int age) const;
    int lineAlpha(int age) const;

public slots:
    // One tick: every line ages by the tick interval; lines past two seconds go.
    void OnPTmr();

signals:
    // Every tick, with or without lines: what the window keeps in step cheaply follows it.
    void ticked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kHoldMs = 1000;   // a line stands still this long
    static constexpr int kLifeMs = 2000;   // and is removed once older than this
    static constexpr int kAlphaPerPixel = 6;

    int rowHeight = 11;
    QVector<Entry> m_entries;
    QTimer *tickTimer = nullptr;
    int tickInterval = 60;
};

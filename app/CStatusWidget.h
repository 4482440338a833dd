#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class QTimer;

// The controller's short-lived message line. A line stands long enough to be read (a few
// seconds, longer for a longer text), then drifts up while it fades out, and is gone a second
// later; the newest line is at the bottom. Callers pass texts already translated.
class CStatusWidget : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString text;
        int age = 0;  // milliseconds
        int hold = 0; // how long it stands still, in milliseconds (holdFor its text)
    };

    // How long a line with this text stands still before it fades: 2.5 s and 60 ms a
    // character (a slow reader's pace), at most 8 s.
    static int holdFor(const QString &text);

    explicit CStatusWidget(QWidget *parent = nullptr);

    // The interface scale (1.0, 1.5, 2.0): the text grows with it, and each row with the text.
    void setScale(double scale);
    const QFont &lineFont() const { return m_font; }
    int rowHeightPixels() const { return rowHeight; }
    // Wide enough for the usual texts and tall enough for the newest line and the one before.
    QSize sizeHint() const override;

    void addMessage(const QString &text);
    // Reuses the newest line while it still stands, so that a quick series of messages ("...",
    // then "...done") shows as one line.
    void showMessage(const QString &text);

    // Newest first.
    const QVector<Entry> &entries() const { return m_entries; }
    // How far above the bottom edge a line of this age and hold is drawn (before the rows of
    // the newer lines are added; a new line stands at one row), and with which alpha.
    int lineOffset(int age, int hold) const;
    int lineAlpha(int age, int hold) const;
    // The box each line that can be seen is drawn in, newest first: a row each, one above the
    // other, the newest ending a pixel above the bottom edge.
    QVector<QRect> lineRects() const;

    // How many times the widget was painted: a line costs a paint when it comes, one when it
    // has climbed and faded part way, and one when it is no longer seen.
    int paintCount() const { return m_paintCount; }

    // The lines age by the clock through the widget's own timer, which is due only when what
    // the widget shows changes next (a line's hold ends, its fade ends, it goes) and stops with
    // the last line: a line standing still wakes nothing. Off, only calls of OnPTmr age them (a
    // caller that drives the ticks).
    void setSelfTicking(bool on);
    bool ticking() const;

public slots:
    // One tick: every line ages by the tick interval; lines a second past their hold go. The
    // widget is repainted only when what it shows changed.
    void OnPTmr();

private slots:
    // The own timer is due: the lines age by the time gone since they last aged.
    void onTimerDue();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the lines look like now: for each line that can be seen, its row from the bottom
    // edge and its alpha. Equal frames paint the same pixels.
    struct Drawn
    {
        QString text;
        int offset = 0; // the line's top row edge, in pixels above the bottom margin
        int alpha = 0;
        bool operator==(const Drawn &o) const { return offset == o.offset && alpha == o.alpha && text == o.text; }
    };
    QRect boxOf(const Drawn &d) const;
    QVector<Drawn> frame() const;
    void updateIfChanged();
    // The age a line is drawn at: its own while it stands, then a fading step ahead.
    int shownAge(const Entry &e) const;
    // The lines age by `ms`; lines a second past their hold go; the widget is repainted when
    // what it shows changed.
    void age(int ms);
    // The lines' ages brought to the clock, when they age by it.
    void catchUp();
    // The age at which what line `e` looks like changes next.
    int nextChangeAge(const Entry &e) const;
    // Milliseconds until what some line looks like changes.
    int msToNextChange() const;
    // Milliseconds until the next paint: the next change, or a little later when other lines
    // change soon after it. The line lies over the web view, so each paint of it makes the whole
    // window composed anew; changes of several lines that fall close together (lines posted
    // together stand and fade close together) are made at once, by one paint, at the last of
    // them. A line stands or shows its fade step a moment longer, never less.
    int msToNextPaint() const;
    // The timer is due at the next paint (msToNextPaint) while there are lines to age, and is
    // stopped otherwise.
    void tickForLines();

    static constexpr int kHoldBaseMs = 2500;
    static constexpr int kHoldPerCharacterMs = 60;
    static constexpr int kHoldMostMs = 8000;
    static constexpr int kFadeMs = 1000;   // after its hold a line is removed once older than this
    static constexpr int kAlphaPerPixel = 6;
    static constexpr int kFadeShownMs = 300; // a fading line is drawn this far into its fade
    static constexpr int kEarlyMs = 20;      // a change this close when the timer comes is made then
    static constexpr int kJoinMs = 250;      // changes of other lines this soon after the next are joined
    static constexpr int kTextPixels = 13;   // at the Normal interface scale
    static constexpr int kLeastRowHeight = 11;
    static constexpr int kBottomMargin = 1;
    static constexpr int kRowsShown = 2;     // the rows sizeHint leaves room for
    static constexpr int kWidth = 220;       // sizeHint's width at the Normal scale

    double m_scale = 1.0;
    QFont m_font;
    int rowHeight = kLeastRowHeight; // at least as tall as a line of m_font
    QVector<Entry> m_entries;
    QTimer *tickTimer = nullptr;
    QElapsedTimer m_clock; // since the lines last aged by it
    int tickInterval = 60;
    bool m_selfTicking = true;
    QVector<Drawn> m_shown; // the frame the last paint was asked for
    int m_paintCount = 0;
};

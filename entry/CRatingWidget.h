#pragma once

#include <QColor>
#include <QPolygonF>
#include <QWidget>

// The Rating field editor: a row of painted stars; a click sets the rating to the stars
// under the mouse.
class CRatingWidget : public QWidget
{
    Q_OBJECT
public:
    // `resetModifier` points at the entry form's Control flag.
    CRatingWidget(bool *resetModifier, QWidget *parent = nullptr);

    void setRating(int value);
    int rating() const { return m_rating; }
    int maxStars() const { return m_maxStars; }
    int hoverStars() const { return m_hoverStars; }

    void setEditable(bool on) { editable = on; }
    bool isEditable() const { return editable; }
    void setStarColor(const QColor &colour, bool useDefault);
    QColor fillColor() const;
    static QColor hoverColor();

    // The star's width in pixels; never below 1, however low the widget.
    int starSize() const;

    void addStyleSheet(const QString &rule);
    QString ownStyleSheet() const { return m_ownStyleSheet; }

signals:
    void focusOut();
    // A click set the rating.
    void ratingChosen();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    int starsAt(int x) const;

    bool *resetModifier;
    bool editable = false;
    int m_rating = 3;
    int m_maxStars = 5;
    int m_hoverStars = 0;
    QColor starColor;
    bool useDefaultColor = true;
    QString m_ownStyleSheet;
    QPolygonF starPolygon;
    QPolygonF diamondPolygon;
};

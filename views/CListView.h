#pragma once

#include <QListView>
#include <QPersistentModelIndex>

// The card view of the list pane. Takes the focus on every press so that the pane's keys reach
// it, and brackets a select-all with two signals: the controller stops reacting to each
// selection change in between and handles the whole selection once at the end.
class CListView : public QListView
{
    Q_OBJECT
public:
    explicit CListView(QWidget *parent = nullptr);

signals:
    void signalSelectAllStart();
    void signalSelectAllEnd();

public slots:
    void selectAll() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A key that moves the current card takes the highlight with it, Control held or not.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    // The card a Shift move extends the highlight from: the one last clicked or moved to
    // without Shift. The cards wrap in rows, where the view's own rule would take the cards
    // inside the rectangle between the two; the highlight is the cards between them in order.
    QPersistentModelIndex m_anchor;
};

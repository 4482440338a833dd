#pragma once

#include "AweasomeListWidget.h"

#include <QPointer>

class QMimeData;

// The program's list widget for editors and dialogs: it can take part in the mass-edit marker,
// act as a grid with keyboard row navigation, and reports presses, releases, edits and moves
// of its rows.
class CEListWidget : public AweasomeListWidget
{
    Q_OBJECT
public:
    // With marker handling: `resetModifier` is the entry form's Control flag, `owner` carries the
    // marker (the list itself when null).
    CEListWidget(CAppSettings *settings, QString name, QWidget *parent, bool *resetModifier, QWidget *owner = nullptr);
    // Without marker handling.
    CEListWidget(CAppSettings *settings, QString name, QWidget *parent = nullptr);

    // -1 for a plain list, otherwise the grid's items per row; anything below 1 makes a plain list.
    void setItemsPerRow(int count);
    int itemsPerRow() const { return m_itemsPerRow; }
    // The column value worked out on the last Up or Down key of a grid.
    int currentColumn() const { return m_currentColumn; }
    void setPaintDisabled(bool disabled) { m_paintDisabled = disabled; }
    bool isPaintDisabled() const { return m_paintDisabled; }
    void setEmitMousePressed(bool on) { m_emitPressed = on; }
    void setEmitMouseReleased(bool on) { m_emitReleased = on; }

signals:
    // The user changed a row's text in its editor.
    void signalEdited();
    // A drag that started in this list was dropped into it.
    void signalMoved();
    void signalSelectedRowDown(int gridRow);
    void signalSelectedRowUp(int gridRow);
    void mouseReleasedSignal();
    void mousePressedSignal();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void commitData(QWidget *editor) override;
    QMimeData *mimeData(const QList<QListWidgetItem *> items) const override;
    void dropEvent(QDropEvent *e) override;

private:
    void setUp(QString name);
    int selectedRow() const;

    int m_itemsPerRow = -1;
    int m_currentColumn = -1;
    bool m_paintDisabled = false;
    bool m_emitPressed = false;
    bool m_emitReleased = false;
    bool *resetModifier = nullptr;
    QWidget *owner = nullptr;
    bool m_markerHandling = false;

    bool m_committing = false;
    bool m_changedWhileCommitting = false;
    // The payload of the drag this list started last; a drop carrying it is a move inside the list.
    mutable QPointer<QMimeData> m_dragPayload;
};

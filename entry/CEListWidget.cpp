/*
 * Extends the list with grid navigation, mass-edit marking and signals that tell user actions from
 * program changes. Key and mouse handlers do their own work around the base class call, and its
 * place before or after that call decides what receivers see. Edits and internal moves are
 * recognised by state kept between calls: a flag pair raised around a commit, and a pointer to the
 * last drag's payload.
 */
#include "CEListWidget.h"

#include "MassEditMarker.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <cmath>
#include <cstdlib>

CEListWidget::CEListWidget(CAppSettings *settings, QString name, QWidget *parent, bool *resetModifier_,
                           QWidget *owner_)
    : AweasomeListWidget(settings, name, parent)
    , resetModifier(resetModifier_)
    , owner(owner_ ? owner_ : this)
    , m_markerHandling(resetModifier_ != nullptr)
{
    setUp(name);
}

CEListWidget::CEListWidget(CAppSettings *settings, QString name, QWidget *parent)
    : AweasomeListWidget(settings, name, parent), owner(this)
{
    setUp(name);
}

void CEListWidget::setUp(QString name)
{
    // Set before the rule is appended, because the rule's selector matches on this property.
    setProperty("CEListWidget_", true);
    // Selected rows keep black text whatever the selection colour.
    appendStyleSheet(QStringLiteral("  ") + name
                     + QStringLiteral(" CEListWidget[CEListWidget_=true]::item:selected { color: black; } "));
    // Only a real change of a row's data counts as an edit (QListWidgetItem drops equal values).
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] {
        if (m_committing)
            m_changedWhileCommitting = true;
    });
}

void CEListWidget::setItemsPerRow(int count)
{
    // The grid arithmetic below divides and steps by this count.
    m_itemsPerRow = count >= 1 ? count : -1;
}

int CEListWidget::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void CEListWidget::keyPressEvent(QKeyEvent *e)
{
    if (m_itemsPerRow != -1) {
        const int row = selectedRow();
        if (e->key() == Qt::Key_Right && row > 0) {
            // With four items per row, row 3 gives 4, then 0, and the key is swallowed; row 2
            // gives 3, then -1, and the key passes.
            int rest = row + 1;
            while (rest > 0)
                rest -= m_itemsPerRow;
            // The selection is in the last column of its grid row: Right would wrap to the next.
            if (rest == 0)
                return;
        } else if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
            int column = row;
            while (column > 0)
                column -= m_itemsPerRow;
            m_currentColumn = std::abs(column);
            const int gridRow = int(std::ceil(float(row) / float(m_itemsPerRow)));
            if (e->key() == Qt::Key_Down)
                emit signalSelectedRowDown(gridRow);
            else
                emit signalSelectedRowUp(gridRow);
        }
    }
    AweasomeListWidget::keyPressEvent(e);
}

void CEListWidget::mousePressEvent(QMouseEvent *e)
{
    if (m_emitPressed)
        emit mousePressedSignal();
    // The marker is handled before the base class sees the press. The Control flag is read through
    // its pointer at this moment, and m_markerHandling guarantees that the pointer is not null.
    if (m_markerHandling && e->button() == Qt::LeftButton && isMassEditMarked(owner)) {
        if (*resetModifier)
            resetMassEditMarker(owner);
        else
            markMassEditEdited(owner);
    }
    AweasomeListWidget::mousePressEvent(e);
}

void CEListWidget::mouseReleaseEvent(QMouseEvent *e)
{
    AweasomeListWidget::mouseReleaseEvent(e);
    if (m_emitReleased)
        emit mouseReleasedSignal();
}

void CEListWidget::paintEvent(QPaintEvent *e)
{
    if (m_paintDisabled)
        return;
    AweasomeListWidget::paintEvent(e);
}

void CEListWidget::commitData(QWidget *editor)
{
    // The base call writes the editor's text into the model, and the dataChanged handler notes a
    // change only while m_committing is set. Changes made by program code stay unreported, and one
    // commit emits at most one signal.
    m_committing = true;
    m_changedWhileCommitting = false;
    AweasomeListWidget::commitData(editor);
    m_committing = false;
    if (m_changedWhileCommitting)
        emit signalEdited();
}

QMimeData *CEListWidget::mimeData(const QList<QListWidgetItem *> items) const
{
    QMimeData *data = AweasomeListWidget::mimeData(items);
    // A QPointer, so it turns null by itself once the payload is deleted.
    m_dragPayload = data;
    return data;
}

void CEListWidget::dropEvent(QDropEvent *e)
{
    // Compared before the base class handles the drop; a drop that is not accepted reports no
    // move.
    const bool inside = m_dragPayload && e->mimeData() == m_dragPayload.data();
    AweasomeListWidget::dropEvent(e);
    if (inside && e->isAccepted()) {
        m_dragPayload.clear();
        emit signalMoved();
    }
}

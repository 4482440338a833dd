#include "CPasswordLineEdit.h"

#include "CAppSettings.h"
#include "CAppStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
// Keys that edit or move without entering a character.
bool isEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_CapsLock:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}
} // namespace

bool isPasswordChar(int code)
{
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
}

CPasswordLineEdit::CPasswordLineEdit(CAppSettings *settings, QWidget *parent)
    : QLineEdit(parent), settings(settings)
{
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Key codes say little about the text a key enters (dead keys, input methods, AltGr
    // layouts) and pastes come in by mouse too; the validator checks the text itself.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), this));
}

void CPasswordLineEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Control)
        ctrlDown = true;

    bool refused = false;
    // The event's own modifiers decide: a Control released outside this field never reaches
    // keyReleaseEvent, and ctrlDown would then refuse a plain "v".
    if (key == Qt::Key_V && event->modifiers().testFlag(Qt::ControlModifier)) {
        const QString text = QApplication::clipboard()->text();
        const QByteArray latin = text.toLatin1();
        for (char c : latin) {
            if (!isPasswordChar(static_cast<unsigned char>(c))) {
                refused = true;
                break;
            }
        }
    }
    if (!refused && !isPasswordChar(key) && !isEditingKey(key))
        refused = true;

    if (refused) {
        event->accept();
        showRefusal();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CPasswordLineEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        ctrlDown = false;
    QLineEdit::keyReleaseEvent(event);
}

void CPasswordLineEdit::showRefusal()
{
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setStyleSheet(QStringLiteral("font-size: 12px;"));
    box->setText(QStringLiteral("Incorrect password") + QLatin1Char('\n') + QStringLiteral("Use English letters and Digits"));
    box->setIcon(QMessageBox::Warning);
    box->setModal(true);
    QPushButton *ok = box->addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("    OK     "));
    if (settings && settings->appstyle)
        settings->appstyle->applyStyleSheet(ok, CAppStyle::acceptButtonRole);
    box->show();
}

/*
 * Shows a formula field as a read-only line with a gear button and runs the formula dialog when
 * the button is clicked. The click first updates the mass-edit marker, which decides whether the
 * dialog opens at all. An accepted text goes into `formula` and is announced by `formulaUpdated`,
 * while the result line is left to the owner. Painting passes the marker on to the line, and
 * resizing keeps the button square at the right edge.
 */
#include "CFormulaWidget.h"

#include "AweasomePlainTextEdit.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CFormulaDlg.h"
#include "CFormulaDlgWin.h"
#include "CLineEdit.h"
#include "MassEditMarker.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QResizeEvent>
#include <QVariant>

namespace {

constexpr int kGearGlyph = 0xF013;
constexpr double kGearScale = 0.5;
const char kMarker[] = "isMassEdit";

// The entry form is a page of a tab of its window's body: the dialog belongs to that window.
constexpr int kDialogOwnerLevel = 5;

// Yields null when the parent chain ends early, in which case the dialog is created without a
// parent. Zero levels would give the widget itself.
QWidget *ancestor(QWidget *w, int levels)
{
    for (int i = 0; i < levels && w; ++i)
        w = w->parentWidget();
    return w;
}

bool near(double a, double b)
{
    return qAbs(a - b) < 1e-9;
}

} // namespace

// A null flag is replaced by the widget's own, so the slots can read and write `*ctrlHeld` without
// a check.
CFormulaWidget::CFormulaWidget(bool *ctrlHeld_, CDataFile *datafile_, CAppSettings *settings_, QWidget *parent,
                               int fieldIndex_)
    : QWidget(parent)
    , settings(settings_)
    , datafile(datafile_)
    , fieldIndex(fieldIndex_)
    , ctrlHeld(ctrlHeld_ ? ctrlHeld_ : &ownCtrlFlag)
{
    editButton = new AweasomePushButton(this, kGearGlyph, QColor(QStringLiteral("gray")), kGearScale, false, true);
    editButton->setToolTip(translateText(QStringLiteral("Edit Formula")));
    editButton->setProperty("CFormulaWidgetBtn_", true);
    connect(editButton, &QAbstractButton::clicked, this, &CFormulaWidget::OnEditFormula);
    setUpButton();

    lineEdit = new CLineEdit(ctrlHeld, this, this);
    lineEdit->setReadOnly(true);
    if (settings && settings->appstyle)
        settings->appstyle->applyStyleSheet(lineEdit, CAppStyle::entryRole);
}

void CFormulaWidget::setUpButton()
{
    const double s = settings ? settings->uiScale : 1.0;
    const int p = uiScalePercent();
    // Sizes are truncated: at scale 1.5 the button gets 37 (from 37.5) and the icon 75.
    // `resizeEvent` later sets the button to the widget's height.
    editButton->setButtonSize(int(25 * s), int(25 * s));
    editButton->setIconSize(int(50 * s), int(50 * s));
    editButton->setCircleOptions(true, QColor(QStringLiteral("#ECECEC")), QColor(QStringLiteral("white")));

    // A 75 % desktop with the small interface scale draws the gear like the large scale.
    const double t = (p == 75 && qRound(s * 100) == 77) ? 1.5 : s;
    // At 75 % with scale 0.77, `t` is 1.5, which leads to the circle scale of 0.4 below. When `t`
    // is 1.5 and the percentage is not 75, 100 or 125, nothing is set here and the button keeps
    // its own values.
    if (near(t, 1.0)) {
        editButton->setCircleScale(0.55);
    } else if (near(t, 1.5)) {
        if (p == 100 || p == 125) {
            editButton->setCircleScale(0.7);
            editButton->setGlyphOffsetX(0);
        } else if (p == 75) {
            editButton->setCircleScale(0.4);
            editButton->setGlyphOffsetX(0);
            editButton->setGlyphOffset(0);
        }
    } else {
        editButton->setCircleScale(0.8);
        editButton->setGlyphOffset(0);
    }
    editButton->appendStyleSheet(QStringLiteral(
        "CFormulaWidget AweasomePushButton[CFormulaWidgetBtn_=true] { padding-top: -2px; padding-left: 1px; }"));
    editButton->appendStyleSheet(
        QStringLiteral("CFormulaWidget AweasomePushButton[CFormulaWidgetBtn_=true]  { border: none; }"));
    editButton->setFirstOptionFlag(true);
}

void CFormulaWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    lineEdit->setGeometry(0, 0, w - h, h);
    editButton->setButtonSize(h, h);
    editButton->move(w - h, 0);
}

void CFormulaWidget::paintEvent(QPaintEvent *)
{
    // The line carries the field's marker too, so that the rules selecting on it colour the
    // line; the marker is set on this widget only, so it is passed on here.
    const QVariant marker = property(kMarker);
    // The comparison is needed because setting a style sheet triggers another paint; without it
    // each paint would cause the next. Assigning the unchanged sheet again makes Qt re-evaluate
    // selectors that depend on the property.
    if (lineEdit->property(kMarker).toString() != marker.toString()) {
        lineEdit->setProperty(kMarker, marker);
        lineEdit->setStyleSheet(lineEdit->styleSheet());
    }
}

void CFormulaWidget::slotEditedEvent()
{
    // Does nothing outside mass edit. Otherwise a click with Control held resets the marker to
    // "true", and one without it marks the field as edited.
    if (isMassEditMarked(this))
        setMassEditMarker(this, *ctrlHeld ? "true" : "true|edited");
}

void CFormulaWidget::OnEditFormula()
{
    // Has to come first, since the check below reads the marker it sets.
    slotEditedEvent();
    // A Control-click on a form for several items takes the field back out of the change.
    if (property(kMarker).toString() == QLatin1String("true"))
        return;
    *ctrlHeld = false;

    CFormulaDlgWin *dlg = new CFormulaDlgWin(datafile, settings, fieldIndex, ancestor(this, kDialogOwnerLevel));
    CFormulaDlg *body = dlg->body;
    // An empty formula opens with the default's text. If that is accepted unchanged, `OnOk` clears
    // the editor, so `formula` stays empty and keeps following the default.
    if (formula.isEmpty())
        body->OnDefaultBut();
    else
        body->setFormulaText(formula);

    ModalSeam::exec(dlg, QStringLiteral("formula"), dlg->windowTitle());
    // The body belongs to the dialog, so its flag and text are read before the dialog is deleted.
    // After a cancel, `formula` keeps its old value and no signal is sent.
    if (body->accepted == 1) {
        formula = body->editor->toPlainText().trimmed();
        emit formulaUpdated();
    }
    delete dlg;
}

/*
 * Lays out a settings button, a text field and a clear button, and shows the clear button only
 * while there is text to clear. Typing reaches OnTextEdited through the field's textEdited signal.
 * The update signal is wired to that same textEdited, so emitting it runs the field's listeners as
 * if the user had typed.
 */
#include "AweasomeFastSearch.h"

#include "AweasomeLineEdit.h"
#include "AweasomePushButton.h"
#include "CDataFile.h"

#include <QHBoxLayout>

namespace {
const int kSearchGlyph = 0xF002;
const int kCloseGlyph = 0xF00D;
const double kGlyphScale = 0.6;
const char *const kGlyphColour = "#808080";
const char *const kClearColour = "#999";
// Keeps the typed text clear of the clear button, which sits inside the field's right end.
const char *const kFieldPadding = " QWidget { padding: 0px 22px 0px 0px; }";
const int kFieldHeight = 24;
// The field reaches this far under the clear button's column of the layout.
const int kFieldOverlap = 10;
const int kClearRightInset = 22;
const int kClearTop = 2;
} // namespace

// A null document is accepted and leaves the settings null as well.
AweasomeFastSearch::AweasomeFastSearch(CDataFile *document, QWidget *parent)
    : QWidget(parent), m_document(document), m_settings(document ? document->settings : nullptr)
{
    m_settingsButton = new AweasomePushButton(this, kSearchGlyph, QColor(kGlyphColour), kGlyphScale, true, true);
    m_settingsButton->setIconSize(40, 40);
    m_settingsButton->setFrameOption(false);

    m_textField = new AweasomeLineEdit(this);
    m_textField->setLineRatios(1.0, 0.35);

    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_clearButton = new AweasomePushButton(this, kCloseGlyph, QColor(kGlyphColour), kGlyphScale, false, true);
    m_clearButton->setIconColor(QColor(kClearColour));
    m_clearButton->setTextColor(QColor(kClearColour));

    m_layout->addWidget(m_settingsButton);
    m_layout->addWidget(m_textField);
    m_layout->addWidget(m_clearButton);

    connect(m_textField, &QLineEdit::textEdited, this, &AweasomeFastSearch::OnTextEdited);
    connect(m_clearButton, &QAbstractButton::clicked, this, &AweasomeFastSearch::OnClear);
    connect(this, &AweasomeFastSearch::update, m_textField, &QLineEdit::textEdited);

    m_clearButton->hide();
    m_textField->setStyleSheet(m_textField->styleSheet() + QLatin1String(kFieldPadding));
}

AweasomeFastSearch::~AweasomeFastSearch() = default;

void AweasomeFastSearch::OnTextEdited(QString text)
{
    m_clearButton->setVisible(!text.isEmpty());
}

void AweasomeFastSearch::OnClear()
{
    m_textField->setText(QString(""));
    // setText does not emit textEdited, so listeners to that signal hear of the clearing only
    // through update. It comes after setText, so a listener that reads the field finds it already
    // changed.
    emit update(QString(""));
}

void AweasomeFastSearch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_settingsButton->setIconSize(30, 30);
    m_textField->setMinimumHeight(kFieldHeight);
    // With a box 300 wide and a settings button 30 wide, the field gets 280 and the clear button
    // starts at 278, over the field's right end.
    m_textField->resize(width() - m_settingsButton->width() + kFieldOverlap, kFieldHeight);
    m_clearButton->setIconSize(20, 20);
    m_clearButton->move(width() - kClearRightInset, kClearTop);
}

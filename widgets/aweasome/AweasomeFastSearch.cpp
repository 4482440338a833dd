#include "AweasomeFastSearch.h"

#include "AweasomeLineEdit.h"
#include "AweasomePushButton.h"

#include <QHBoxLayout>

namespace {
const int kSearchGlyph = 0xF002;
const int kCloseGlyph = 0xF00D;
const double kGlyphScale = 0.6;
const char *const kGlyphColour = "#808080";
} // namespace

AweasomeFastSearch::AweasomeFastSearch(QWidget *parent)
    : QWidget(parent)
{
    m_settingsButton = new AweasomePushButton(this, kSearchGlyph, QColor(kGlyphColour), kGlyphScale, false, true);
    m_textField = new AweasomeLineEdit(this);
    m_clearButton = new AweasomePushButton(this, kCloseGlyph, QColor(kGlyphColour), kGlyphScale, false, true);

    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_settingsButton);
    m_layout->addWidget(m_textField);
    m_layout->addWidget(m_clearButton);
}

AweasomeFastSearch::~AweasomeFastSearch() = default;

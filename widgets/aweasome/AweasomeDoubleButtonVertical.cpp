/*
 * Stacks two push buttons and makes them behave as one. The constructor sizes, styles and wires
 * them; from then on an enter, leave or check signal from one half is relayed by calling the other
 * half's handler. Each relay cuts its links before those calls and restores them afterwards, so a
 * signal raised by a call cannot come back round. A press on the lower half is the exception: it
 * leaves the hover links cut until a timer restores them. Sizing and linking need both halves.
 */
#include "AweasomeDoubleButtonVertical.h"

#include "AweasomePushButton.h"

#include <QMouseEvent>
#include "ScreenHelpers.h"

#include <QTimer>

namespace {

const double kUpperHeightShare = 0.8;
// After a press on the lower button its menu takes the pointer; hover linking pauses this long
// so the upper half does not light up again under the menu.
const int kHoverRelinkMs = 200;
const double kLowerIconScaleWhileBuilding = 1.0;
const double kLowerIconScale = 0.65;
const double kLowerGlyphOffset = -7;

const QString kLowerRule = QStringLiteral(
    "AweasomePushButton { padding-top: -7px; }  AweasomePopupMenu { background-color: white; }");

// Gives -2% at 100 percent and -1% at 75 or 125. Any other scale, such as 150, gives an empty
// string, and the constructor then appends nothing.
QString paddingForScale(int percent)
{
    if (percent == 100)
        return QStringLiteral("AweasomePushButton { padding-bottom: -2%; }");
    if (percent == 75 || percent == 125)
        return QStringLiteral("AweasomePushButton { padding-bottom: -1%; }");
    return QString();
}

} // namespace

AweasomeDoubleButtonVertical::AweasomeDoubleButtonVertical(AweasomePushButton *upper, AweasomePushButton *lower,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_layout(false, this)
    , m_upper(upper)
    , m_lower(lower)
{
    m_layout.setAlignment(Qt::AlignTop);
    // Calls the overload of this class, not QWidget's, so the buttons get their first sizes from
    // the widget's current size.
    setFixedSize(size());
    // No default colours are set on the new layout, so the buttons keep theirs.
    m_layout.addButton(m_upper);
    m_layout.addButton(m_lower);

    if (m_lower) {
        m_lower->setIconScale(kLowerIconScaleWhileBuilding);
        m_lower->setGlyphOffset(kLowerGlyphOffset);
        m_lower->appendStyleSheet(kLowerRule);
        connect(m_lower, &AweasomePushButton::mousePressEventSignal, this,
                &AweasomeDoubleButtonVertical::downButtonClick);
        m_lower->setEnterLeaveSignals(true);
    }
    if (m_upper)
        m_upper->setEnterLeaveSignals(true);
    linkHover(true);
    linkCheck(true);
    if (m_lower && m_upper) {
        m_lower->setCheckedColorPair(m_upper);
        m_lower->setHoverWhenChecked(true);
    }

    m_upperPadding = paddingForScale(uiScalePercent());
    if (m_upper && !m_upperPadding.isEmpty())
        m_upper->appendStyleSheet(m_upperPadding);

    if (m_lower)
        m_lower->setIconScale(kLowerIconScale);
}

AweasomeDoubleButtonVertical::~AweasomeDoubleButtonVertical() = default;

// Hides the QWidget function of the same name. It sizes the buttons and resizes this widget, but
// sets no minimum or maximum itself, and a call through a QWidget pointer gets Qt's version
// instead.
void AweasomeDoubleButtonVertical::setFixedSize(int width, int height)
{
    if (!m_upper || !m_lower) {
        resize(width, height);
        return;
    }
    m_upper->setButtonSize(width, int(height * kUpperHeightShare));
    // The lower button is fitted to what the upper one reports after its own sizing, so the order
    // matters. For a height of 84 the upper is asked for int(67.2) = 67; if it takes that, the
    // lower gets 17 and rounding leaves no gap.
    m_lower->setButtonSize(m_upper->width(), height - m_upper->height());
    resize(m_upper->width(), height);
}

void AweasomeDoubleButtonVertical::setFixedSize(const QSize &size)
{
    setFixedSize(size.width(), size.height());
}

void AweasomeDoubleButtonVertical::linkHover(bool on)
{
    if (!m_upper || !m_lower)
        return;
    if (on) {
        // Unique connections make repeated linking harmless. Two presses on the lower button
        // within the pause start two timers, and the second linkHover(true) finds the links
        // already there. Qt supports this flag for member functions, not for lambdas.
        connect(m_upper, &AweasomePushButton::enterEventSignal, this, &AweasomeDoubleButtonVertical::processEnterMouse,
                Qt::UniqueConnection);
        connect(m_lower, &AweasomePushButton::enterEventSignal, this, &AweasomeDoubleButtonVertical::processEnterMouse,
                Qt::UniqueConnection);
        connect(m_upper, &AweasomePushButton::leaveEventSignal, this,
                &AweasomeDoubleButtonVertical::processLeaveMouseOne, Qt::UniqueConnection);
        connect(m_lower, &AweasomePushButton::leaveEventSignal, this,
                &AweasomeDoubleButtonVertical::processLeaveMouseTwo, Qt::UniqueConnection);
    } else {
        disconnect(m_upper, &AweasomePushButton::enterEventSignal, this,
                   &AweasomeDoubleButtonVertical::processEnterMouse);
        disconnect(m_lower, &AweasomePushButton::enterEventSignal, this,
                   &AweasomeDoubleButtonVertical::processEnterMouse);
        disconnect(m_upper, &AweasomePushButton::leaveEventSignal, this,
                   &AweasomeDoubleButtonVertical::processLeaveMouseOne);
        disconnect(m_lower, &AweasomePushButton::leaveEventSignal, this,
                   &AweasomeDoubleButtonVertical::processLeaveMouseTwo);
    }
}

void AweasomeDoubleButtonVertical::linkCheck(bool on)
{
    if (!m_upper || !m_lower)
        return;
    if (on)
        connect(m_upper, &AweasomePushButton::checkedChangedSignal, this, &AweasomeDoubleButtonVertical::processChecked,
                Qt::UniqueConnection);
    else
        disconnect(m_upper, &AweasomePushButton::checkedChangedSignal, this,
                   &AweasomeDoubleButtonVertical::processChecked);
}

void AweasomeDoubleButtonVertical::processEnterMouse()
{
    if (!m_upper || !m_lower)
        return;
    // Both halves get the call, including the one the pointer has just entered; with the links
    // cut, neither can start this relay again.
    linkHover(false);
    m_upper->enterEvent();
    m_lower->enterEvent();
    linkHover(true);
}

// Runs when the pointer leaves the upper half, so only the lower one still has to be told. If the
// pointer is moving on to the lower half, its enter signal follows and lights both again.
void AweasomeDoubleButtonVertical::processLeaveMouseOne()
{
    if (!m_upper || !m_lower)
        return;
    linkHover(false);
    m_lower->leaveEvent();
    linkHover(true);
}

// The mirror case: the lower half was left, so the upper one is told.
void AweasomeDoubleButtonVertical::processLeaveMouseTwo()
{
    if (!m_upper || !m_lower)
        return;
    linkHover(false);
    m_upper->leaveEvent();
    linkHover(true);
}

// Checking is copied one way, from the upper button to the lower; linkCheck() listens to no signal
// of the lower one.
void AweasomeDoubleButtonVertical::processChecked(bool value)
{
    if (!m_upper || !m_lower)
        return;
    linkCheck(false);
    m_lower->setChecked(value);
    linkCheck(true);
}

void AweasomeDoubleButtonVertical::downButtonClick(QMouseEvent *)
{
    if (!m_upper)
        return;
    // Unlike the relays above, this returns with the links still cut; connectProcessTrue()
    // restores them when the timer fires.
    linkHover(false);
    m_upper->leaveEvent();
    // Passing this as the context object means the slot is not called if the widget is destroyed
    // during the pause.
    QTimer::singleShot(kHoverRelinkMs, this, &AweasomeDoubleButtonVertical::connectProcessTrue);
}

void AweasomeDoubleButtonVertical::connectProcessTrue()
{
    linkHover(true);
}

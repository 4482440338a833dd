#include <QtTest>

#include "../webimport/CatalogueSite.h"
#include "CAppSettings.h"
#include "CStats.h"
#include "CFormulaEngine.h"
#include "OpenDocFixture.h"
#include "RendererThreads.h"
#include "ScriptHangCeiling.h"
#include "StartedProcesses.h"
#include "TestFiles.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <functional>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QScreen>
#include <QStyleHints>

// The real program under the X server of the test, looked at and closed from outside.

namespace {

const char kProgram[] = ZT_PROGRAM;
const char kSample[] = ZT_SAMPLES "/Stamps.znt";
const char kCloseWindow[] = ZT_TEST_DATA "/close_window.py";
const char kPython[] = "/usr/bin/python3"; // the one Debian's python3-xlib belongs to
// A start of the program builds its web views; this is a ceiling, not an expectation.
const int kStartMs = 60000;
// A span that holds an open's last status line from its standing to its going.
const int kStatusLineSpanMs = 7000;
// Fewer than one composition through llvmpipe costs (dozens).
const int kFewWakeUps = 10;
// One step of the window (a menu opened or closed, the grid or a pane redrawn): a ceiling that
// leaves room for a machine loaded to several times its cores, where a window that answers at
// once alone takes seconds to draw.
const int kStepMs = 40000;

// A tool run to its end, its output read. Started without copying this process (posix_spawn,
// where a fork copies the tables of all its memory): the waits below look at the windows many
// times a second, and a busy machine must have the processor left for the program under test.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    if (exitCode)
        *exitCode = -1;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return QString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QByteArrayList words{QFile::encodeName(program)};
    for (const QString &a : arguments)
        words.append(a.toLocal8Bit());
    QVector<char *> argv;
    for (QByteArray &w : words)
        argv.append(w.data());
    argv.append(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv.first(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return QString();
    }
    QByteArray output;
    QDeadlineTimer deadline(30000);
    for (;;) {
        pollfd readable{out[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(qBound<qint64>(0, deadline.remainingTime(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, int(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (exitCode && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    return QString::fromUtf8(output).trimmed();
}

// Spaces the looks at the screen (its windows, their titles and places, its pictures) that the
// waits repeat: a look in a loop without end takes a processor the program under test needs on
// a busy machine, and a window that comes a tenth of a second later changes no outcome.
void spaceLooks()
{
    static QElapsedTimer last;
    const int gapMs = 50;
    if (last.isValid() && last.elapsed() < gapMs)
        QTest::qWait(int(gapMs - last.elapsed()));
    last.start();
}

// The visible top-level windows of a process.
QStringList windowsOf(qint64 pid)
{
    spaceLooks();
    return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})
        .split('\n', Qt::SkipEmptyParts);
}

bool copyTree(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isDir()) {
        if (!QDir().mkpath(to))
            return false;
        for (const QString &name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!copyTree(from + "/" + name, to + "/" + name))
                return false;
        }
        return true;
    }
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to);
}

// The title the window manager shows for a window.
QString titleOf(const QString &window)
{
    spaceLooks();
    const QString line = run("xprop", {"-id", window, "_NET_WM_NAME"});
    const int open = line.indexOf('"');
    const int close = line.lastIndexOf('"');
    return open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : QString();
}

QStringList storedRecent()
{
    CAppSettings s;
    s.loadSettings();
    return s.recentDocuments;
}

// A click (or a double click) at a point of a window, as the pointer makes it.
//
// The program pairs two presses into a double click by their time and place alone, whatever
// opened and closed between them: a click on a grid row, a dialog its keys opened and closed at
// once, then a click on that row again is a double click that opens the item. A click near the
// place of the last one, within the double-click time of it, first lets that time run out.
void clickAt(const QString &window, int x, int y, int clicks = 1)
{
    static QElapsedTimer lastClick;
    static QPoint lastPlace;
    QPoint place;
    const QStringList location = run("xdotool", {"mousemove", "--window", window, QString::number(x),
                                                 QString::number(y), "getmouselocation", "--shell"})
                                     .split('\n');
    for (const QString &line : location) {
        if (line.startsWith("X="))
            place.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            place.setY(line.mid(2).toInt());
    }
    const QStyleHints *hints = QGuiApplication::styleHints();
    const int near = hints->mouseDoubleClickDistance();
    if (lastClick.isValid() && qAbs(place.x() - lastPlace.x()) <= near && qAbs(place.y() - lastPlace.y()) <= near) {
        // The time is counted from after the last click's presses, so that it ends after theirs.
        const qint64 left = hints->mouseDoubleClickInterval() - lastClick.elapsed();
        if (left >= 0)
            QTest::qWait(int(left) + 1);
    }
    run("xdotool", {"click", "--repeat", QString::number(clicks), "--delay", "80", "1"});
    lastClick.start();
    lastPlace = place;
}

void typeText(const QString &text)
{
    run("xdotool", {"type", "--delay", "40", text});
}

void pressKeys(const QString &window, const QString &keys)
{
    run("xdotool", {"windowfocus", "--sync", window});
    run("xdotool", {"key", "--window", window, keys});
}

// Keys as the keyboard sends them, to the window that has the focus. A key sent to one window
// alone is a synthetic event: one that closes its window leaves its release to a window that is
// gone, and the program's next dialog did not show.
void typeKeys(const QString &window, const QString &keys)
{
    run("xdotool", {"windowfocus", "--sync", window});
    run("xdotool", {"key", keys});
}

// Where a window is on the screen.
QRect windowGeometry(const QString &window)
{
    spaceLooks();
    QRect geometry;
    for (const QString &line : run("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
        if (line.startsWith("X="))
            geometry.moveLeft(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            geometry.moveTop(line.mid(2).toInt());
        else if (line.startsWith("WIDTH="))
            geometry.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            geometry.setHeight(line.mid(7).toInt());
    }
    return geometry;
}

// Where a window's top-left corner is on the screen.
QPoint windowOrigin(const QString &window)
{
    return windowGeometry(window).topLeft();
}

QImage pictureOf(const QRect &onScreen)
{
    spaceLooks();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The picture of a part of a window, as the screen shows it (the web views inside draw apart
// from the window itself), once it has not changed for a second and `accept` takes it. A null
// image when that does not come in time.
QImage settledPicture(const QString &window, const QRect &part,
                      const std::function<bool(const QImage &)> &accept = {}, int timeoutMs = kStepMs)
{
    const QRect onScreen = part.translated(windowOrigin(window));
    QImage last;
    QElapsedTimer unchanged;
    QImage settled;
    (void)QTest::qWaitFor([&] {
        const QImage now = pictureOf(onScreen);
        if (now.isNull() || now != last || (accept && !accept(now))) {
            last = now;
            unchanged.start();
            return false;
        }
        if (unchanged.elapsed() < 1000)
            return false;
        settled = now;
        return true;
    }, timeoutMs);
    return settled;
}

// The mean difference of two pictures of one size, per pixel and colour channel (0 to 255).
double difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qRed(p[x]) - qRed(q[x])) + qAbs(qGreen(p[x]) - qGreen(q[x])) + qAbs(qBlue(p[x]) - qBlue(q[x]));
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

// Where things are in the program's windows at their own sizes (the main window 1024 x 650 on a
// first start): the places a person would click.
const QPoint kPreferencesOk(116, 540);
const QPoint kTopBarNew(110, 30);
const QPoint kStandardStructure(302, 99);
const QPoint kCollectionName(396, 96);
const QPoint kWizardCreate(450, 560);
const QPoint kLeftBarAdd(24, 481);
const QPoint kLeftBarSave(24, 373);
const QPoint kFormOk(354, 567);
// The manager's second card, the collection made after the shipped sample.
const QPoint kSecondCollection(662, 122);
// A row of the grid.
const QPoint kGridRow(200, 100);
// The title field of the add dialog.
const QPoint kAddTitle(175, 42);
// The item preview, right of the grid.
const QRect kPreview(560, 80, 420, 520);
// The ribbon's Statistic button.
const QPoint kRibbonStatistic(263, 26);
// The window widened for the statistics; the part of it below the ribbon (whose search field
// blinks), and a row of that part that passes above every bar.
const QSize kWideWindow(1280, 700);
const QRect kBelowRibbon(0, 70, 1280, 620);
const int kAboveBars = 50;
// The left tool bar: the page of Edit Template (the third button; the fourth, kLeftBarTools
// below, shows the page of Backup), and the "i" at its foot.
const QPoint kLeftBarStructurePage(24, 106);
const QPoint kLeftBarHelp(24, 609);
// Edit Template on the third page, Backup on the fourth.
const QPoint kRibbonEditTemplate(190, 25);
const QPoint kRibbonBackup(355, 27);
// A question box's Yes and No; the Ok of Search Settings sits where Yes does.
const QPoint kQuestionYes(150, 210);
const QPoint kQuestionNo(250, 210);
const QPoint kSearchSettingsOk(150, 210);
// The magnifier before the search field, which opens Search Settings.
const QPoint kSearchSettings(654, 33);
// The template editor's button that adds a field, and the Ok of its field dialog.
const QPoint kEditorAddField(774, 546);
const QPoint kFieldDialogOk(170, 505);
// The arrow under the ribbon's Cards, its menu's "Manager", the Cards Manager's New and the
// quick cards creator's Ok.
const QPoint kRibbonCardsArrow(115, 54);
const QPoint kCardsManagerEntry(95, 82);
const QPoint kCardsManagerNew(409, 32);
const QPoint kQuickCreatorOk(331, 540);

bool isWhite(QRgb p)
{
    return (p & 0xFFFFFF) == 0xFFFFFF;
}

bool isBlack(QRgb p)
{
    return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
}

// The first column of the white preview pane in a picture below the ribbon: the white run
// that reaches the right edge in a row above the statistics' bars. -1 without one.
int paneLeft(const QImage &window)
{
    if (window.height() <= kAboveBars)
        return -1;
    int x = window.width() - 1;
    while (x >= 0 && isWhite(window.pixel(x, kAboveBars)))
        --x;
    return x < window.width() - 1 ? x + 1 : -1;
}

bool isBarBlue(QRgb p)
{
    return qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 40;
}

// The statistics pane with its blue bars.
bool showsStatistics(const QImage &window)
{
    const int left = paneLeft(window);
    if (left <= 0)
        return false;
    int blue = 0;
    for (int y = kAboveBars; y < window.height(); ++y) {
        for (int x = left; x < window.width(); ++x)
            blue += isBarBlue(window.pixel(x, y)) ? 1 : 0;
    }
    return blue > 500;
}

// ---- What the journey through the views looks at --------------------------------------------

// Places in the main window at its first size, with the tree hidden ("Vertical", the default)
// unless said otherwise.
const QPoint kLeftBarHome(25, 20);
const QPoint kLeftBarTools(25, 148);
const QPoint kLeftBarOpen(25, 281);
// The start page's cards, between its top bar and its information strip.
const QRect kStartPageCards(60, 70, 900, 450);
const QPoint kRibbonDetails(168, 25);
const QPoint kRibbonEdit(214, 25);
// The Notes field of the sample's form in fast edit, beside the grid.
const QPoint kFastEditNotes(700, 430);
const QPoint kRibbonFilter(379, 25);
const QPoint kStatisticArrow(263, 52);
// The Statistic menu hangs under the arrow; its one entry, "Manager".
const QRect kStatisticMenu(210, 66, 105, 32);
const QPoint kStatisticManagerEntry(274, 82);
// A point of the statistics pane above its bars, with nothing drawn below and right of it.
const QPoint kStatisticsPoint(780, 250);
const QPoint kSearchField(730, 33);
const QPoint kSearchClear(772, 33);
const QPoint kLayoutDropDown(780, 30);
const QPoint kLayoutVerticalSplit(772, 74);
const QPoint kLayoutVertical(754, 122);
// "Brazil (4)" in the tree of the sample's countries, beside the grid in "Vertical Split".
const QPoint kTreeBrazil(122, 195);
// Where the tree's grey rows are when it is shown, and the grid's first columns when not.
const QRect kTreePane(55, 95, 130, 520);
// The grid's Title column: its left edge in both layouts, and the rows.
const int kTitleLeftTreeHidden = 130;
const int kTitleLeftTreeShown = 270;
int gridRowY(int row)
{
    return 101 + 22 * row;
}
// The Statistic Manager, at its own size.
const QPoint kStatsNew(55, 480);
const QPoint kStatsAvailableFirst(287, 51);
const QPoint kStatsAvailableSecond(287, 99);
const QPoint kStatsFieldOrderFirst(97, 51);
const QPoint kStatsFieldOrderEmpty(97, 200);
const QPoint kStatsTrash(290, 410);
const QPoint kStatsOk(240, 510);
// The Ok of the boxes that ask for a name.
const QPoint kNameBoxOk(150, 210);
// The Filter Editor.
const QPoint kFilterNew(622, 486);
const QRect kFilterListThirdRow(600, 44, 150, 10);
const QRect kFilterFirstCondition(20, 12, 200, 14);
const QPoint kFilterValue(560, 521);
const QPoint kFilterAdd(740, 551);
const QPoint kFilterDone(400, 581);

int countPixels(const QImage &picture, const std::function<bool(QRgb)> &test)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            n += test(picture.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

bool showsTree(const QImage &pane)
{
    return countPixels(pane, [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 205 && qRed(p) <= 225; })
        > 5000;
}

bool isInk(QRgb p)
{
    return qGray(p) < 140;
}

bool isNear(QRgb p, int r, int g, int b)
{
    return qAbs(qRed(p) - r) < 20 && qAbs(qGreen(p) - g) < 20 && qAbs(qBlue(p) - b) < 20;
}

// The highlight of the grid's chosen rows, of a chosen list row, of the start page's chosen card.
bool isRowHighlight(QRgb p)
{
    return isNear(p, 143, 186, 231);
}

bool isListHighlight(QRgb p)
{
    return isNear(p, 48, 140, 198);
}

// The start page with its cards: its own grey behind them (the waiting display has it too) and
// the dark grey of the chosen card.
bool showsStartPageCards(const QImage &page)
{
    const int background = countPixels(page, [](QRgb p) { return (p & 0xFFFFFF) == 0xE1E1EA; });
    const int chosen = countPixels(page, [](QRgb p) { return (p & 0xFFFFFF) == 0x5A5A5A; });
    return background > page.width() * page.height() * 2 / 5 && chosen > 2000;
}

// A part of a window as the screen shows it now.
QImage partOf(const QString &window, const QRect &part)
{
    return pictureOf(part.translated(windowOrigin(window)));
}

// Waits until the part of the window passes `test`.
bool partBecomes(const QString &window, const QRect &part, const std::function<bool(const QImage &)> &test,
                 int timeoutMs = kStepMs)
{
    return QTest::qWaitFor([&] { return test(partOf(window, part)); }, timeoutMs);
}

// The Title cell of a grid row: some text in it, and whether the row is the highlighted one.
QRect titleCell(int left, int row)
{
    return QRect(left, gridRowY(row) - 8, 130, 16);
}

bool hasText(const QImage &cell)
{
    return countPixels(cell, isInk) > 20;
}

bool isHighlighted(const QImage &cell)
{
    return countPixels(cell, isRowHighlight) > cell.width() * cell.height() / 2;
}

// The Statistic menu shows its entry: white with the entry's text on it (an empty menu is white
// alone; the grid under a closed menu has no white there).
bool showsManagerEntry(const QImage &menu)
{
    return countPixels(menu, [](QRgb p) { return isWhite(p); }) > menu.width() * menu.height() / 2
        && countPixels(menu, isInk) > 40;
}

// A drag with the left button from one point of a window to another, as a hand makes it.
void dragIn(const QString &window, const QPoint &from, const QPoint &to)
{
    const QPoint middle = (from + to) / 2;
    const auto at = [&](const QPoint &p) {
        return QStringList{"mousemove", "--window", window, QString::number(p.x()), QString::number(p.y())};
    };
    run("xdotool", at(from) + QStringList{"mousedown", "1", "sleep", "0.3"} + at(middle)
                       + QStringList{"sleep", "0.3"} + at(to) + QStringList{"sleep", "0.3", "mouseup", "1"});
}

} // namespace

class TestZentari : public QObject
{
    Q_OBJECT

    StartedProcesses m_started;

    QProcess *startProgram(const QString &folder, const QStringList &arguments,
                           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess *p = m_started.add();
        p->setWorkingDirectory(folder);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(kProgram, arguments);
        return p;
    }

    static QString waitForWindow(QProcess *p)
    {
        QStringList windows;
        // No window in time is what the caller reports.
        (void)QTest::qWaitFor([&] {
            windows = windowsOf(p->processId());
            return !windows.isEmpty() || p->state() == QProcess::NotRunning;
        }, kStartMs);
        return windows.value(0);
    }

    // The sample copied into `root` and opened by the program: its process and its window,
    // once the window shows the sample. A failure is recorded; the caller then returns.
    void openSample(const QString &root, QProcess **process, QString *window,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QVERIFY(copyTree(kSample, root + "/Stamps.znt"));
        QProcess *p = startProgram(root, {"Stamps.znt/Stamps.znt"}, env);
        *process = p;
        QVERIFY(p->waitForStarted(kStartMs));
        *window = waitForWindow(p);
        QVERIFY2(!window->isEmpty(), "no window appeared");
        ZT_WAIT_COMPARE(titleOf(*window), QString("Zentari - Stamps"), "the sample in the window", kStartMs);
    }

    // The visible window of the process with this title (of the windows it shows at that time).
    static QString waitForTitled(QProcess *p, const QString &title)
    {
        QString found;
        (void)QTest::qWaitFor([&] {
            for (const QString &w : windowsOf(p->processId())) {
                if (titleOf(w) == title)
                    found = w;
            }
            return !found.isEmpty() || p->state() == QProcess::NotRunning;
        }, kStartMs);
        return found;
    }

    // Clicks a point of a window and waits for the window the click opens, by its title.
    static QString openByClick(QProcess *p, const QString &window, const QPoint &at, const QString &title)
    {
        clickAt(window, at.x(), at.y());
        return waitForTitled(p, title);
    }

    // Types a name into the box of this title as it opens, without clicking into it first (the
    // name has the keyboard), and confirms it; false when the box did not come or stayed.
    static bool nameInBox(QProcess *p, const QString &title, const QString &name)
    {
        const QString box = waitForTitled(p, title);
        if (box.isEmpty())
            return false;
        typeText(name);
        clickAt(box, kNameBoxOk.x(), kNameBoxOk.y());
        return waitUntilGone(p, box);
    }

    // Does `act` again every few seconds until the process shows a window with this title (a
    // window takes clicks and keys only once what it was busy with has settled); the window, or
    // empty when none came.
    static QString repeatUntilTitled(QProcess *p, const QString &title, const std::function<void()> &act)
    {
        QString found;
        (void)QTest::qWaitFor([&] {
            act();
            (void)QTest::qWaitFor([&] {
                for (const QString &w : windowsOf(p->processId())) {
                    if (titleOf(w) == title)
                        found = w;
                }
                return !found.isEmpty();
            }, 3000);
            return !found.isEmpty();
        }, kStartMs);
        return found;
    }

    // Waits in real time: each look at the title takes a while.
    static bool titleBecomes(const QString &window, const QString &title)
    {
        return QTest::qWaitFor([&] { return titleOf(window) == title; }, kStartMs);
    }

    // A visible window of the process that was not among `shown`; empty when there is none.
    static QString newWindow(QProcess *p, const QStringList &shown)
    {
        for (const QString &w : windowsOf(p->processId())) {
            if (!shown.contains(w))
                return w;
        }
        return QString();
    }

    static bool waitUntilGone(QProcess *p, const QString &window)
    {
        return QTest::qWaitFor([&] { return !windowsOf(p->processId()).contains(window); }, kStartMs);
    }

    // Clicks at `at` in a window until it closes: the first click may go to what the window
    // still had in hand (a drag the machine was slow to start). False when it stays open.
    static bool clicksClose(QProcess *p, const QString &window, const QPoint &at)
    {
        return QTest::qWaitFor([&] {
            if (!windowsOf(p->processId()).contains(window))
                return true;
            clickAt(window, at.x(), at.y());
            return QTest::qWaitFor([&] { return !windowsOf(p->processId()).contains(window); }, 3000);
        }, kStartMs);
    }

    // Types the keys into a window until it closes: a dialog that has just appeared may not
    // take keys yet (a file chooser reads its folder first). False when it stays open.
    static bool keysClose(QProcess *p, const QString &window, const QString &keys)
    {
        return QTest::qWaitFor([&] {
            if (!windowsOf(p->processId()).contains(window))
                return true;
            typeKeys(window, keys);
            return QTest::qWaitFor([&] { return !windowsOf(p->processId()).contains(window); }, 2000);
        }, kStartMs);
    }

    // The environment of a start with a home of its own under `root`, as on a first start.
    static bool freshHome(const QString &root, QProcessEnvironment *env)
    {
        *env = QProcessEnvironment::systemEnvironment();
        const QString home = root + "/home";
        env->insert("HOME", home);
        env->insert("XDG_DATA_HOME", home + "/.local/share");
        env->insert("XDG_CONFIG_HOME", home + "/.config");
        env->insert("XDG_CACHE_HOME", home + "/.cache");
        env->insert("XDG_RUNTIME_DIR", root + "/run");
        env->insert("TMPDIR", root + "/tmp");
        for (const QString &d : {home, root + "/run", root + "/tmp"}) {
            if (!QDir().mkpath(d))
                return false;
        }
        return QFile::setPermissions(root + "/run",
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The settings of a start that is not the first, whose preferences would come before the
    // start page.
    static bool notAFirstStart()
    {
        CAppSettings s;
        s.loadSettings();
        s.firstStart = false;
        return s.saveSettings();
    }

    // A change: an item added through the entry form (the window takes clicks once the
    // collection has settled in it), the title then marked. A failure is recorded.
    void addItem(QProcess *p, const QString &window, const QString &title)
    {
        const QString form = repeatUntilTitled(p, "Edit Item", [&] { clickAt(window, kLeftBarAdd.x(), kLeftBarAdd.y()); });
        QVERIFY2(!form.isEmpty(), "Add showed no entry form");
        typeText("Penny Black");
        clickAt(form, kFormOk.x(), kFormOk.y());
        QVERIFY2(waitUntilGone(p, form), "the entry form did not close");
        QVERIFY2(titleBecomes(window, title + "*"), qPrintable(titleOf(window)));
    }

    static void closeWindow(const QString &window)
    {
        int code = -1;
        run(kPython, {kCloseWindow, window}, &code);
        QCOMPARE(code, 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        QVERIFY2(QFileInfo(kProgram).isExecutable(), kProgram);
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is missing (tools/setup.sh)");
        int code = -1;
        run(kPython, {"-c", "import Xlib"}, &code);
        QVERIFY2(code == 0, "python3-xlib is missing (tools/setup.sh)");
        // The program's own data folder beside it, not the test's.
        qunsetenv("ZT_DATA_DIR");
    }

    void cleanup() { m_started.endAll(); }

    // A start with a collection shows the window; a second start from another folder with a
    // relative path hands its collection over and ends at once; closing the window as a
    // window manager would ends the program normally, its settings listing both collections
    // by their absolute paths.
    void startHandOffAndClose()
    {
        const QString root = QDir::homePath() + "/e2e";
        const QString first = root + "/one/Stamps.znt";
        QVERIFY(copyTree(kSample, first));
        QVERIFY(QDir().mkpath(root + "/two"));
        const QString secondFile = writeCollection(root + "/two", "Second", 2, 3);
        QCOMPARE(secondFile, root + "/two/Second.znt");
        const QString firstFile = first + "/Stamps.znt";

        QProcess *running = startProgram(root + "/one", {"Stamps.znt/Stamps.znt"});
        QVERIFY(running->waitForStarted(kStartMs));
        const QString window = waitForWindow(running);
        QVERIFY2(!window.isEmpty(), "no window appeared");
        QCOMPARE(running->state(), QProcess::Running);
        ZT_WAIT_FOR(storedRecent().contains(firstFile), "the first document in the recent list", kStartMs);
        ZT_WAIT_FOR(titleOf(window).startsWith("Zentari - "), "the document's name in the window title", kStartMs);
        QVERIFY2(titleOf(window) != "Zentari - Second", qPrintable(titleOf(window)));

        QProcess *second = startProgram(root, {"two/Second.znt"});
        QVERIFY(second->waitForFinished(kStartMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // The running instance took it.
        ZT_WAIT_FOR(storedRecent().contains(secondFile), "the handed-over document in the recent list", kStartMs);
        ZT_WAIT_COMPARE(titleOf(window), QString("Zentari - Second"), "the handed-over document in the window", kStartMs);
        QCOMPARE(running->state(), QProcess::Running);

        closeWindow(window);
        QVERIFY(running->waitForFinished(kStartMs));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);

        const QStringList recent = storedRecent();
        QVERIFY2(recent.contains(firstFile), qPrintable(recent.join('\n')));
        QVERIFY2(recent.contains(secondFile), qPrintable(recent.join('\n')));
    }

    // A collection someone sent whose Formula values run for good: a promise reaction that never
    // ends, or one call of a built-in that the engine runs in one native step (for good, or into
    // a crash). The program opens it (the formulas are stopped in the script process), lives on
    // and closes normally.
    void hostileFormulaOpens_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("inStatistic"); // the script of a statistic drawn at open
        QTest::newRow("looping promise reaction") << "Promise.resolve(1).then(function () { for (;;) {} })" << false;
        QTest::newRow("includes") << "Array.prototype.includes.call({length: 1e15}, 1)" << false;
        QTest::newRow("copyWithin") << "Array.prototype.copyWithin.call({length: 1e6}, 1, 0)" << false;
        QTest::newRow("includes in a statistic") << "Array.prototype.includes.call({length: 1e15}, 1)" << true;
        QTest::newRow("copyWithin in a statistic") << "Array.prototype.copyWithin.call({length: 1e6}, 1, 0)" << true;
    }
    void hostileFormulaOpens()
    {
        QFETCH(QString, script);
        QFETCH(bool, inStatistic);
        const QString root = QDir::homePath() + "/hostile-formula-" + QString(QTest::currentDataTag()).replace(' ', '-');
        const QString path = writeCollection(root, "Hostile", 1, 0, [&root, &script, inStatistic](CDataFile &d) {
            makeListedCollection(d, {CDataFile::FT_STRING, CDataFile::FT_FORMULA});
            d.doc.docName = "Hostile";
            d.doc.cfuid = "cf-Hostile";
            d.setCurrentFolder(root);
            d.setCurrentFileName("Hostile.znt");
            for (int i = 0; i < 3; ++i) {
                CDataFile::slinedata *r = appendRecord(d);
                r->setStringValue(0, QString("item %1").arg(i), CDataFile::FT_STRING);
                r->setFormulaScript(1, inStatistic ? QString::number(i) : QString("%1; %2").arg(script).arg(i));
            }
            if (inStatistic) {
                CStatDataSet set;
                set.name = "Hostile";
                set.kind = CStats::KindScript;
                set.width = 30;
                set.script = "DB.outRes(1); " + script;
                d.doc.statVersion = "1";
                d.doc.statSettings = QStringList{"0", "Hostile[NAM]" + CStats::dataSetText(set)};
                // The statistics pane is shown at open, so the statistic is drawn then.
                d.doc.props.insert("details", "Stat");
            }
        });
        QCOMPARE(path, root + "/Hostile.znt");
        // The opening stops each hostile script (a formula of each item, once for the grid and once
        // for the preview, or the statistic), each by its processor time or, where a busy machine
        // gives its process none, by the program's backstop on the clock, and then starts a fresh
        // process: the ceiling allows them all besides the start.
        const int stopsAtOpen = 2 * 3 + 1;
        const int openMs = int(kStartMs + stopsAtOpen * ztScriptHangCeilingMs(CFormulaEngine::kDefaultFormulaTimeLimitMs));
        QProcess *p = startProgram(root, {"Hostile.znt"});
        QVERIFY(p->waitForStarted(kStartMs));
        const QString window = waitForWindow(p);
        QVERIFY2(!window.isEmpty(), "no window appeared");
        ZT_WAIT_COMPARE(titleOf(window), QString("Zentari - Hostile"), "the collection in the window", openMs);
        QCOMPARE(p->state(), QProcess::Running);
        // A close that comes while the window still settles after the load is not taken (as with
        // any collection whose formulas are stopped): asked again until it is.
        const bool closed = QTest::qWaitFor([&] {
            run(kPython, {kCloseWindow, window});
            return p->waitForFinished(3000);
        }, openMs);
        QVERIFY2(closed, "the window did not close");
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }

    // A collector's first use: an empty home, the preferences first, then the database manager;
    // its New leads through the standard structure and the wizard to a stamp collection; an item
    // with a title added through the entry form and saved; at the next start the collection
    // opens from the manager with the item previewed. The file holds the item as the program's
    // own reader reads it.
    void firstUse()
    {
        const QString root = QDir::homePath() + "/first-use";
        const QString home = root + "/home";
        QProcessEnvironment env;
        QVERIFY(freshHome(root, &env));
        const QString docs = home + "/Documents/Orvane Zentari Docs";
        const QString file = docs + "/mystampcollection.znt/mystampcollection.znt";

        QProcess *p = startProgram(root, {}, env);
        QVERIFY(p->waitForStarted(kStartMs));
        const QString preferences = waitForTitled(p, "Preferences");
        QVERIFY2(!preferences.isEmpty(), "the first start showed no preferences");
        clickAt(preferences, kPreferencesOk.x(), kPreferencesOk.y());
        QVERIFY2(waitUntilGone(p, preferences), "the preferences did not close");

        // The database manager fills the main window; its New runs the chooser.
        const QString window = waitForTitled(p, "Zentari");
        QVERIFY2(!window.isEmpty(), "no main window");
        clickAt(window, kTopBarNew.x(), kTopBarNew.y());
        const QString chooser = waitForTitled(p, "Create New");
        QVERIFY2(!chooser.isEmpty(), "New showed no chooser");
        clickAt(chooser, kStandardStructure.x(), kStandardStructure.y());
        // The folder chooser starts in the collections folder, which is taken as it is.
        const QString folder = waitForTitled(p, "Add DataBase");
        QVERIFY2(!folder.isEmpty(), "no folder chooser");
        pressKeys(folder, "Return");
        const QString wizard = waitForTitled(p, "New Collection");
        QVERIFY2(!wizard.isEmpty(), "no new-collection wizard");
        clickAt(wizard, kCollectionName.x(), kCollectionName.y());
        typeText("My Stamps");
        clickAt(wizard, kWizardCreate.x(), kWizardCreate.y());
        QVERIFY2(QTest::qWaitFor([&] { return titleOf(window).startsWith("Zentari - My Stamps"); }, kStartMs),
                 qPrintable(titleOf(window)));
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        // An empty collection previews nothing: the welcome page.
        const QImage welcome = settledPicture(window, kPreview);
        QVERIFY2(!welcome.isNull(), "the preview did not settle");

        clickAt(window, kLeftBarAdd.x(), kLeftBarAdd.y());
        const QString form = waitForTitled(p, "Edit Item");
        QVERIFY2(!form.isEmpty(), "Add showed no entry form");
        // The title has the keyboard when the form opens.
        typeText("Penny Black");
        clickAt(form, kFormOk.x(), kFormOk.y());
        QVERIFY2(waitUntilGone(p, form), "the entry form did not close");
        QVERIFY2(titleBecomes(window, "Zentari - My Stamps*"), qPrintable(titleOf(window)));
        const QImage item = settledPicture(window, kPreview);
        clickAt(window, kLeftBarSave.x(), kLeftBarSave.y());
        QVERIFY2(titleBecomes(window, "Zentari - My Stamps"), qPrintable(titleOf(window)));
        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);

        // The next start: no preferences, the manager lists the sample and the new collection.
        QProcess *again = startProgram(root, {}, env);
        QVERIFY(again->waitForStarted(kStartMs));
        const QString second = waitForTitled(again, "Zentari");
        QVERIFY2(!second.isEmpty(), "no main window at the second start");
        QVERIFY(!windowsOf(again->processId()).isEmpty());
        // The manager builds its cards in the background once the window is up: the double click
        // is made again until one lands on the card.
        const bool opened = QTest::qWaitFor([&] {
            clickAt(second, kSecondCollection.x(), kSecondCollection.y(), 2);
            return QTest::qWaitFor([&] { return titleOf(second) == "Zentari - My Stamps"; }, 5000);
        }, kStartMs);
        QVERIFY2(opened, qPrintable("the collection did not open from the manager: " + titleOf(second)));
        for (const QString &w : windowsOf(again->processId()))
            QVERIFY2(titleOf(w) != "Preferences", "the preferences came again");
        // The welcome page comes first; the first item's page follows it.
        double toItem = 255;
        double toWelcome = 0;
        const QImage reopened = settledPicture(second, kPreview, [&](const QImage &now) {
            toItem = difference(now, item);
            toWelcome = difference(now, welcome);
            return toItem < toWelcome;
        });
        QVERIFY2(!reopened.isNull(), qPrintable(QString("the preview did not come to the item: it is %1 from the "
                                                        "item's page and %2 from the welcome page")
                                                    .arg(toItem)
                                                    .arg(toWelcome)));
        closeWindow(second);
        QVERIFY(again->waitForFinished(kStartMs));
        QCOMPARE(again->exitCode(), 0);

        // Read back as the program reads it.
        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile d(&store, &settings);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDataStream stream(&f);
        stream.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(d.load(stream, QFileInfo(file).absolutePath() + "/", file), 0);
        QCOMPARE(d.doc.docName, QString("My Stamps"));
        QCOMPARE(d.doc.records.size(), 1);
        const int title = d.headerIndexByKey("title");
        QVERIFY(title >= 0);
        QCOMPARE(d.doc.records.first()->stringValue(title, CDataFile::FT_STRING), QString("Penny Black"));
    }

    // The sample collection's statistics, as a collector looks at them: the ribbon's Statistic
    // shows the "Default" setting's eight counts and sums as blue bars, each column 60 pixels
    // wide with 15 pixels of room on both sides and 15 between columns, so that bar t starts at
    // 30 + 105 t in the pane. The window is widened and the preview dragged wider first, so that
    // all eight fit.
    void statisticsOfTheSample()
    {
        const QString root = QDir::homePath() + "/statistics";
        QProcess *p = nullptr;
        QString window;
        openSample(root, &p, &window);
        if (QTest::currentTestFailed())
            return;

        run("xdotool", {"windowmove", "--sync", window, "0", "0"});
        run("xdotool", {"windowsize", "--sync", window, QString::number(kWideWindow.width()),
                        QString::number(kWideWindow.height())});
        // The pane the document was saved with comes up once it has opened: Statistic is
        // clicked again until the bars show.
        QImage shown;
        const bool switched = QTest::qWaitFor([&] {
            clickAt(window, kRibbonStatistic.x(), kRibbonStatistic.y());
            shown = settledPicture(window, kBelowRibbon, showsStatistics, 8000);
            return !shown.isNull();
        }, kStartMs);
        QVERIFY2(switched, "Statistic did not show the statistics");

        // The splitter is the dark strip left of the pane.
        int separator = paneLeft(shown) - 1;
        const int strip = separator;
        while (separator > 0 && qGray(shown.pixel(separator - 1, kAboveBars)) < 128 && strip - separator < 8)
            --separator;
        const int grip = (separator + strip) / 2;
        const QString y = QString::number(kBelowRibbon.top() + kAboveBars);
        run("xdotool", {"mousemove", "--window", window, QString::number(grip), y, "mousedown", "1", "sleep", "0.2",
                        "mousemove", "--window", window, QString::number(grip - 150), y, "sleep", "0.2", "mousemove",
                        "--window", window, "300", y, "sleep", "0.2", "mouseup", "1"});

        const int kColumns = 8;
        QList<int> expected;
        for (int t = 0; t < kColumns; ++t)
            expected << 30 + 105 * t << 30 + 105 * t + 60;
        int left = -1;
        const QImage wide = settledPicture(window, kBelowRibbon, [&](const QImage &now) {
            left = paneLeft(now);
            return left > 0 && left < grip - 100 && now.width() - left > expected.last() + 30;
        });
        QVERIFY2(!wide.isNull(), qPrintable(QString("the preview did not get wide enough: it starts at %1").arg(left)));

        // Down the first bar's middle: its top and bottom edges.
        const int middle = left + 30 + 30;
        int top = kAboveBars;
        while (top < wide.height() && !isBlack(wide.pixel(middle, top)))
            ++top;
        int bottom = top + 1;
        while (bottom < wide.height() && !isBlack(wide.pixel(middle, bottom)))
            ++bottom;
        QVERIFY2(bottom < wide.height() && bottom - top > 4,
                 qPrintable(QString("no bar in the first column: edges at %1 and %2").arg(top).arg(bottom)));

        // A row a little above the bottom of the shortest bar crosses every bar's two edges.
        const int row = bottom - 3;
        QList<int> edges;
        for (int x = left; x < wide.width(); ++x) {
            if (isBlack(wide.pixel(x, row)))
                edges << x - left;
        }
        // Each column is at least 105 pixels wide, wider where its name and value need it: every
        // bar is 60 pixels wide and starts at least a column after the one before.
        QCOMPARE(edges.size(), expected.size());
        QCOMPARE(edges.first(), expected.first());
        for (int t = 0; t < kColumns; ++t) {
            QCOMPARE(edges.at(2 * t + 1) - edges.at(2 * t), 60);
            if (t > 0)
                QVERIFY2(edges.at(2 * t) - edges.at(2 * t - 2) >= 105, qPrintable(QString("column %1 too close").arg(t)));
        }
        for (int t = 0; t < kColumns; ++t) {
            const QRgb fill = wide.pixel(left + edges.at(2 * t) + 30, row);
            QVERIFY2(isBarBlue(fill),
                     qPrintable(QString("column %1 is not blue: #%2").arg(t).arg(fill & 0xFFFFFF, 6, 16)));
        }

        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);
    }

    // A walk through the views of the sample collection, handed over by a second start to a
    // program started with another collection on its command line:
    // - the start page, opened then, lists the collections;
    // - the Statistic menu holds "Manager" before and after a run of the Statistic Manager that
    //   makes a setting (its name typed straight into the box), gives it two tiles and drags one
    //   to the Trash; a right click on the statistics offers both settings, the new one showing
    //   fewer bars;
    // - a country chosen in the tree narrows the grid to its items, the first one highlighted,
    //   and a layout without the tree lists everything again;
    // - a search highlights its first item; the item clicked then stays highlighted and
    //   previewed when the search is cleared;
    // - a new filter takes its name as typed, is the one chosen, takes a condition and narrows
    //   the grid.
    void journeyThroughTheViews()
    {
        const QString root = QDir::homePath() + "/journey";
        QProcessEnvironment env;
        QVERIFY(freshHome(root, &env));
        QVERIFY(QDir().mkpath(root + "/first"));
        const QString first = writeCollection(root + "/first", "First", 2, 3);
        QVERIFY(copyTree(kSample, root + "/sample/Stamps.znt"));
        QProcess *p = startProgram(root, {first}, env);
        QVERIFY(p->waitForStarted(kStartMs));
        const QString window = waitForWindow(p);
        QVERIFY2(!window.isEmpty(), "no window appeared");
        ZT_WAIT_COMPARE(titleOf(window), QString("Zentari - First"), "the first collection in the window", kStartMs);
        QProcess *second = startProgram(root, {"sample/Stamps.znt/Stamps.znt"}, env);
        QVERIFY(second->waitForFinished(kStartMs));
        QCOMPARE(second->exitCode(), 0);
        ZT_WAIT_COMPARE(titleOf(window), QString("Zentari - Stamps"), "the handed-over sample in the window", kStartMs);
        const QRect hiddenTreeTitles(kTitleLeftTreeHidden, 90, 130, 540);
        // The open ends with the first item chosen.
        QVERIFY2(partBecomes(window, titleCell(kTitleLeftTreeHidden, 0), isHighlighted),
                 "the handed-over sample's first item was not highlighted");

        // The start page; on a first start the preferences come before it. The window takes the
        // click once the open has settled: it is made again until the preferences come.
        const QString preferences =
            repeatUntilTitled(p, "Preferences", [&] { clickAt(window, kLeftBarOpen.x(), kLeftBarOpen.y()); });
        QVERIFY2(!preferences.isEmpty(), "Open showed no preferences on the first start");
        clickAt(preferences, kPreferencesOk.x(), kPreferencesOk.y());
        QVERIFY2(waitUntilGone(p, preferences), "the preferences did not close");
        QVERIFY2(partBecomes(window, kStartPageCards, showsStartPageCards), "the start page did not list the collections");
        clickAt(window, kLeftBarHome.x(), kLeftBarHome.y());
        QVERIFY2(partBecomes(window, titleCell(kTitleLeftTreeHidden, 0), isHighlighted),
                 "the sample's first item was not highlighted after the start page");

        // The Statistic menu, and the Statistic Manager from it.
        clickAt(window, kStatisticArrow.x(), kStatisticArrow.y());
        QVERIFY2(partBecomes(window, kStatisticMenu, showsManagerEntry, kStepMs), "the Statistic menu showed no Manager");
        const QString manager = openByClick(p, window, kStatisticManagerEntry, "Statistic Manager");
        QVERIFY2(!manager.isEmpty(), "Manager showed no Statistic Manager");
        clickAt(manager, kStatsNew.x(), kStatsNew.y());
        QVERIFY2(nameInBox(p, "New setting", "Mine"), "New showed no name box, or it did not close");
        dragIn(manager, kStatsAvailableFirst, kStatsFieldOrderEmpty);
        dragIn(manager, kStatsAvailableSecond, kStatsFieldOrderEmpty);
        dragIn(manager, kStatsFieldOrderFirst, kStatsTrash);
        // On a loaded machine a drag may start only after its button was let go; it then ends
        // at the next click, which Ok takes again.
        QVERIFY2(clicksClose(p, manager, kStatsOk), "the Statistic Manager did not close");
        clickAt(window, kStatisticArrow.x(), kStatisticArrow.y());
        QVERIFY2(partBecomes(window, kStatisticMenu, showsManagerEntry, kStepMs),
                 "the Statistic menu showed no Manager after the Statistic Manager");
        run("xdotool", {"key", "Escape"});
        QVERIFY2(partBecomes(window, kStatisticMenu, [](const QImage &menu) { return !showsManagerEntry(menu); }, kStepMs),
                 "the Statistic menu did not close");

        // The statistics offer their settings on a right click: "Default", then "Mine".
        const QRect belowRibbon(0, 70, 1024, 580);
        // The bars' blue in the pane alone: the grid beside it has blue pictures of its own.
        const auto blueOf = [](const QImage &below) {
            const int left = paneLeft(below);
            return left < 0 ? 0 : countPixels(below.copy(left, 0, below.width() - left, below.height()), isBarBlue);
        };
        QList<int> blue;
        clickAt(window, kRibbonStatistic.x(), kRibbonStatistic.y());
        QVERIFY2(!settledPicture(window, belowRibbon, showsStatistics).isNull(), "Statistic did not show the statistics");
        for (int entry = 0; entry < 2; ++entry) {
            // The chooser is a window of its own (without a window manager it may open behind
            // the main window, so it is looked for, not at); of its two entries, the first is
            // in its upper half, the second in its lower half.
            const QStringList shown = windowsOf(p->processId());
            run("xdotool", {"mousemove", "--window", window, QString::number(kStatisticsPoint.x()),
                            QString::number(kStatisticsPoint.y()), "click", "3"});
            QString chooser;
            ZT_WAIT_FOR(!(chooser = newWindow(p, shown)).isEmpty(), "the settings offered by a right click", kStepMs);
            const QSize menu = windowGeometry(chooser).size();
            clickAt(chooser, menu.width() / 2, menu.height() * (1 + 2 * entry) / 4);
            // A press while it is still open would only close it.
            ZT_WAIT_FOR(!windowsOf(p->processId()).contains(chooser), "the chooser closed by the choice", kStepMs);
            const int before = blue.isEmpty() ? -1 : blue.last();
            const QImage pane = settledPicture(window, belowRibbon, [&](const QImage &now) {
                return showsStatistics(now) && blueOf(now) != before;
            });
            QVERIFY2(!pane.isNull(), qPrintable(QString("the statistics did not change to setting %1").arg(blue.size() + 1)));
            blue << blueOf(pane);
        }
        QVERIFY2(blue.at(0) > 2 * blue.at(1),
                 qPrintable(QString("bar pixels: Default %1, Mine %2").arg(blue.at(0)).arg(blue.at(1))));
        clickAt(window, kRibbonDetails.x(), kRibbonDetails.y());

        // A country from the tree, then a layout without the tree.
        const auto chooseLayout = [&](const QPoint &entry) {
            const QStringList shown = windowsOf(p->processId());
            clickAt(window, kLayoutDropDown.x(), kLayoutDropDown.y());
            QString menu;
            ZT_WAIT_FOR(!(menu = newWindow(p, shown)).isEmpty(), "the Layout menu", kStepMs);
            clickAt(window, entry.x(), entry.y());
            ZT_WAIT_FOR(!windowsOf(p->processId()).contains(menu), "the Layout menu closed by the choice", kStepMs);
        };
        const auto treeShown = [&] { return showsTree(partOf(window, kTreePane)); };
        clickAt(window, kLeftBarTools.x(), kLeftBarTools.y());
        chooseLayout(kLayoutVerticalSplit);
        ZT_WAIT_FOR(treeShown(), "the tree beside the grid", kStepMs);
        clickAt(window, kTreeBrazil.x(), kTreeBrazil.y());
        const auto fourRows = [&] {
            return hasText(partOf(window, titleCell(kTitleLeftTreeShown, 3)))
                && !hasText(partOf(window, titleCell(kTitleLeftTreeShown, 4)))
                && isHighlighted(partOf(window, titleCell(kTitleLeftTreeShown, 0)));
        };
        ZT_WAIT_FOR(fourRows(), "Brazil's four items, the first one highlighted", kStepMs);
        chooseLayout(kLayoutVertical);
        ZT_WAIT_FOR(!treeShown() && hasText(partOf(window, titleCell(kTitleLeftTreeHidden, 20))),
                    "every item listed again once the tree was hidden", kStepMs);

        // A search, an item clicked among its hits, the search cleared.
        clickAt(window, kLeftBarHome.x(), kLeftBarHome.y());
        clickAt(window, kSearchField.x(), kSearchField.y());
        typeText("Japan");
        const auto japanOnly = [&](int highlighted) {
            return hasText(partOf(window, titleCell(kTitleLeftTreeHidden, 17)))
                && !hasText(partOf(window, titleCell(kTitleLeftTreeHidden, 18)))
                && isHighlighted(partOf(window, titleCell(kTitleLeftTreeHidden, highlighted)));
        };
        ZT_WAIT_FOR(japanOnly(0), "the search's items, the first one highlighted", kStepMs);
        clickAt(window, kTitleLeftTreeHidden + 60, gridRowY(2));
        ZT_WAIT_FOR(japanOnly(2), "the third item highlighted", kStepMs);
        const QImage clicked = settledPicture(window, kPreview);
        QVERIFY2(!clicked.isNull(), "the preview did not settle on the clicked item");
        clickAt(window, kSearchClear.x(), kSearchClear.y());
        ZT_WAIT_FOR(hasText(partOf(window, titleCell(kTitleLeftTreeHidden, 20)))
                        && countPixels(partOf(window, hiddenTreeTitles), isRowHighlight) > 1000,
                    "every item listed again with one highlighted", kStepMs);
        double apart = 255;
        const QImage kept = settledPicture(window, kPreview, [&](const QImage &now) {
            apart = difference(now, clicked);
            return apart < 1;
        });
        QVERIFY2(!kept.isNull(), qPrintable(QString("the preview left the clicked item: %1 apart").arg(apart)));

        // A new filter.
        const QString editor = openByClick(p, window, kRibbonFilter, "Filter Editor");
        QVERIFY2(!editor.isEmpty(), "Filter showed no Filter Editor");
        clickAt(editor, kFilterNew.x(), kFilterNew.y());
        QVERIFY2(nameInBox(p, "New Filter", "Japan only"), "New showed no name box, or it did not close");
        QVERIFY2(partBecomes(editor, kFilterListThirdRow,
                             [](const QImage &row) { return countPixels(row, isListHighlight) > row.width() * row.height() / 2; }),
                 "the new filter was not the chosen one");
        clickAt(editor, kFilterValue.x(), kFilterValue.y());
        typeText("Japan");
        clickAt(editor, kFilterAdd.x(), kFilterAdd.y());
        QVERIFY2(partBecomes(editor, kFilterFirstCondition, [](const QImage &line) { return countPixels(line, isInk) > 30; }),
                 "Add made no condition");
        clickAt(editor, kFilterDone.x(), kFilterDone.y());
        QVERIFY2(waitUntilGone(p, editor), "the Filter Editor did not close");
        ZT_WAIT_FOR(hasText(partOf(window, titleCell(kTitleLeftTreeHidden, 17)))
                        && !hasText(partOf(window, titleCell(kTitleLeftTreeHidden, 18))),
                    "the filter's items alone", kStepMs);

        clickAt(window, kLeftBarSave.x(), kLeftBarSave.y());
        QVERIFY2(titleBecomes(window, "Zentari - Stamps"), qPrintable(titleOf(window)));
        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);
    }

    // Ctrl+Shift+N opens "Add" over the sample collection; a typed title is searched in the
    // catalogue the user's parser file names, once.
    void addFromWebSearchesOnce()
    {
        CatalogueSite site;
        QVERIFY(site.isListening());
        const QString parsers = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OrvaneZT";
        QVERIFY(ParserFileWriter::write(parsers, site.catalogueParserFile()));
        // The local catalogue is the one the settings name: the parser's requests may reach it.
        {
            CAppSettings s;
            s.loadSettings();
            s.setAddress(QLatin1String(CAppSettings::kColnectSiteAddress), QUrl(site.origin()).authority());
            QVERIFY(s.saveSettings());
        }
        auto restore = qScopeGuard([] {
            CAppSettings s;
            s.loadSettings();
            s.setAddress(QLatin1String(CAppSettings::kColnectSiteAddress),
                         CAppSettings::defaultAddress(QLatin1String(CAppSettings::kColnectSiteAddress)));
            s.saveSettings();
        });
        const QString root = QDir::homePath() + "/add-from-web";
        QProcess *p = nullptr;
        QString window;
        openSample(root, &p, &window);
        if (QTest::currentTestFailed())
            return;

        // The window takes keys once the collection has opened in it: the keys are pressed again,
        // on a row of the grid, until the dialog comes.
        const QString add = repeatUntilTitled(p, "Add", [&] {
            clickAt(window, kGridRow.x(), kGridRow.y());
            pressKeys(window, "ctrl+shift+n");
        });
        QVERIFY2(!add.isEmpty(), "Ctrl+Shift+N showed no add dialog");
        clickAt(add, kAddTitle.x(), kAddTitle.y());
        typeText("Penny Black");
        const auto searches = [&] {
            int n = 0;
            for (const QString &path : site.requests())
                n += path.contains("/api/stamps/search?") ? 1 : 0;
            return n;
        };
        ZT_WAIT_FOR(searches() >= 1, "the search of the typed title", kStartMs);
        // The pictures of the list come in; no second search.
        QTest::qWait(2000);
        QCOMPARE(searches(), 1);
        QVERIFY2(site.requests().first().startsWith("/en/api/stamps/"), qPrintable(site.requests().first()));

        closeWindow(add);
        QVERIFY2(waitUntilGone(p, add), "the add dialog did not close");
        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);
        QDir(parsers).removeRecursively();
    }

    // A parser file someone sent, whose Init is one call of a built-in that overruns the native
    // stack: "Add (Web)" still comes up over a collection with an unsaved item, the program lives
    // on with the item unsaved, the window comes up again at a second try, and the item saves.
    void addFromWebWithACrashingInit()
    {
        const QString parsers = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OrvaneZT";
        ParserFileWriter hostile;
        hostile.add("Init", {"Array.prototype.copyWithin.call({length: 1e6}, 1, 0);"});
        QVERIFY(hostile.write(parsers));
        auto removeParsers = qScopeGuard([&] { QDir(parsers).removeRecursively(); });
        const QString root = QDir::homePath() + "/add-crashing-init";
        QProcess *p = nullptr;
        QString window;
        openSample(root, &p, &window);
        if (QTest::currentTestFailed())
            return;

        const QString form = repeatUntilTitled(p, "Edit Item", [&] { clickAt(window, kLeftBarAdd.x(), kLeftBarAdd.y()); });
        QVERIFY2(!form.isEmpty(), "Add showed no entry form");
        typeText("Unsaved Penny");
        clickAt(form, kFormOk.x(), kFormOk.y());
        QVERIFY2(waitUntilGone(p, form), "the entry form did not close");
        QVERIFY2(titleBecomes(window, "Zentari - Stamps*"), qPrintable(titleOf(window)));

        for (int attempt = 0; attempt < 2; ++attempt) {
            const QString add = repeatUntilTitled(p, "Add", [&] {
                clickAt(window, kGridRow.x(), kGridRow.y());
                pressKeys(window, "ctrl+shift+n");
            });
            QVERIFY2(!add.isEmpty(), qPrintable(QString("no add dialog at try %1").arg(attempt + 1)));
            QCOMPARE(p->state(), QProcess::Running);
            closeWindow(add);
            QVERIFY2(waitUntilGone(p, add), "the add dialog did not close");
        }
        QCOMPARE(p->state(), QProcess::Running);
        QCOMPARE(titleOf(window), QString("Zentari - Stamps*"));
        clickAt(window, kLeftBarSave.x(), kLeftBarSave.y());
        QVERIFY2(titleBecomes(window, "Zentari - Stamps"), qPrintable(titleOf(window)));
        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }

    // Commands that used to end in silence, on a system with nothing to open files with (no
    // xdg-open, no browser on the PATH): the tool bar's "i" hands the shipped user guide to the
    // desktop and, as nothing takes it, says so in a box centred on the window, which Escape
    // closes; Backup's folder chooser starts in the backup folder, so that taking it as it is puts
    // the backup where the backup manager looks; the template editor opens and closes. Nothing of
    // this prints on the terminal.
    void silentCommandsSpeak()
    {
        const QString root = QDir::homePath() + "/speak";
        const QString home = root + "/home";
        QProcessEnvironment env;
        QVERIFY(freshHome(root, &env));
        // Nothing to open files with: no xdg-open, no browser.
        QVERIFY(QDir().mkpath(root + "/nothing"));
        env.insert("PATH", root + "/nothing");
        env.remove("BROWSER");
        env.remove("DEFAULT_BROWSER");
        QVERIFY(copyTree(kSample, root + "/Stamps.znt"));
        const QString backups = home + "/Documents/Orvane Zentari Docs/Backup";

        QProcess *p = m_started.add();
        p->setWorkingDirectory(root);
        p->setProcessEnvironment(env);
        p->start(kProgram, {"Stamps.znt/Stamps.znt"});
        QVERIFY(p->waitForStarted(kStartMs));
        const QString window = waitForTitled(p, "Zentari - Stamps");
        QVERIFY2(!window.isEmpty(), "the sample did not open");

        // The "i": the window takes clicks once the collection has opened in it.
        QString message;
        (void)QTest::qWaitFor([&] {
            clickAt(window, kLeftBarHelp.x(), kLeftBarHelp.y());
            message = QString();
            (void)QTest::qWaitFor([&] {
                for (const QString &w : windowsOf(p->processId())) {
                    if (titleOf(w) == "Message")
                        message = w;
                }
                return !message.isEmpty();
            }, 3000);
            return !message.isEmpty();
        }, kStartMs);
        QVERIFY2(!message.isEmpty(), "the i showed no message");
        const QRect main = windowGeometry(window);
        const QRect box = windowGeometry(message);
        QVERIFY2((box.center() - main.center()).manhattanLength() <= 4,
                 qPrintable(QString("the box's middle is at %1,%2, the window's at %3,%4")
                                .arg(box.center().x())
                                .arg(box.center().y())
                                .arg(main.center().x())
                                .arg(main.center().y())));
        QVERIFY2(keysClose(p, message, "Escape"), "Escape did not close the message");

        // Backup: the chooser's start, taken as it is.
        clickAt(window, kLeftBarTools.x(), kLeftBarTools.y());
        clickAt(window, kRibbonBackup.x(), kRibbonBackup.y());
        const QString chooser = waitForTitled(p, "Backup");
        QVERIFY2(!chooser.isEmpty(), "Backup showed no folder chooser");
        QVERIFY2(QFileInfo(backups).isDir(), "the chooser opened before the backup folder was there");
        QVERIFY2(keysClose(p, chooser, "Return"), "Return did not take the chooser's folder");
        ZT_WAIT_FOR(QDir(backups).entryList({"Stamps_*.znt0"}, QDir::Dirs).size() == 1,
                    "the backup in the backup folder", kStartMs);

        // The template editor, answered Yes to its warning, then closed.
        clickAt(window, kLeftBarStructurePage.x(), kLeftBarStructurePage.y());
        clickAt(window, kRibbonEditTemplate.x(), kRibbonEditTemplate.y());
        const QString question = waitForTitled(p, "Question");
        QVERIFY2(!question.isEmpty(), "Edit Template asked nothing");
        clickAt(question, kQuestionYes.x(), kQuestionYes.y());
        const QString editor = waitForTitled(p, "Template Editor");
        QVERIFY2(!editor.isEmpty(), "no template editor");
        closeWindow(editor);
        QVERIFY2(waitUntilGone(p, editor), "the template editor did not close");

        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);
        const QString printed = QString::fromLocal8Bit(p->readAllStandardError() + p->readAllStandardOutput());
        for (const QString &line : {QString("Unable to detect"), QString("resizeEvent")})
            QVERIFY2(!printed.contains(line), qPrintable(printed));
    }

    // The open's last status line ("Loading database...done") stands, fades and goes over the
    // window that holds the item preview's web view, on a display whose OpenGL is drawn by the
    // processor (Xvfb's, as a machine without a graphics driver): none of its paints wakes the
    // renderer's threads. Drawn as an OpenGL texture, the preview made each of them compose the
    // whole window through that renderer.
    void statusLinesWakeNoRendererThreads()
    {
        const QString root = QDir::homePath() + "/rendering";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tests' environment chooses the scene graph; here the program does, as on a desktop.
        env.remove("QT_QUICK_BACKEND");
        QProcess *p = nullptr;
        QString window;
        openSample(root, &p, &window, env);
        if (QTest::currentTestFailed())
            return;
        const qint64 before = RendererThreads::wakeUps(p->processId());
        // The line stands some four seconds from the open's end and is gone a second later.
        QTest::qWait(kStatusLineSpanMs);
        const qint64 woken = RendererThreads::wakeUps(p->processId()) - before;
        QVERIFY2(woken < kFewWakeUps,
                 qPrintable(QStringLiteral("the renderer's threads woke %1 times").arg(woken)));
        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);
    }

    // A collection named on the command line that does not exist: the error box, then the
    // start page (after the preferences of a first start), not an empty window.
    void missingFileShowsTheStartPage()
    {
        const QString root = QDir::homePath() + "/missing";
        QProcessEnvironment env;
        QVERIFY(freshHome(root, &env));
        QProcess *p = startProgram(root, {"missing.znt"}, env);
        QVERIFY(p->waitForStarted(kStartMs));
        const QString window = waitForWindow(p);
        QVERIFY2(!window.isEmpty(), "no window appeared");
        const QString error = waitForTitled(p, "Error");
        QVERIFY2(!error.isEmpty(), "the missing file was not reported");
        QVERIFY2(keysClose(p, error, "Escape"), "Escape did not close the message");
        const QString preferences = waitForTitled(p, "Preferences");
        QVERIFY2(!preferences.isEmpty(), "the first start showed no preferences");
        clickAt(preferences, kPreferencesOk.x(), kPreferencesOk.y());
        QVERIFY2(waitUntilGone(p, preferences), "the preferences did not close");
        QVERIFY2(partBecomes(window, kStartPageCards, showsStartPageCards),
                 "the start page did not come after the message");
        QCOMPARE(titleOf(window), QString("Zentari"));
        closeWindow(window);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);
    }

    void dismissedSaveQuestionKeepsTheChanges_data()
    {
        QTest::addColumn<bool>("handOver");
        QTest::newRow("window closed") << false;
        QTest::newRow("another collection handed over") << true;
    }

    // A change made, then a way out that would close the collection: the save question closed
    // as a window manager closes windows (neither Yes nor No) keeps the program running with
    // the change, the file as it was; Yes at the next close saves the change.
    void dismissedSaveQuestionKeepsTheChanges()
    {
        QFETCH(bool, handOver);
        const QString root = QDir::homePath() + (handOver ? "/dismissed-handover" : "/dismissed-close");
        QVERIFY(copyTree(kSample, root + "/Stamps.znt"));
        const QString file = root + "/Stamps.znt/Stamps.znt";
        const QByteArray original = readAll(file);
        QVERIFY(!original.isEmpty());
        const QString other = writeCollection(root, "Other", 2, 3);

        QProcess *p = startProgram(root, {"Stamps.znt/Stamps.znt"});
        QVERIFY(p->waitForStarted(kStartMs));
        const QString window = waitForTitled(p, "Zentari - Stamps");
        QVERIFY2(!window.isEmpty(), "the sample did not open");
        addItem(p, window, "Zentari - Stamps");
        if (QTest::currentTestFailed())
            return;

        if (handOver) {
            QProcess *second = startProgram(root, {other});
            QVERIFY(second->waitForFinished(kStartMs));
            QCOMPARE(second->exitCode(), 0);
        } else {
            closeWindow(window);
        }
        const QString question = waitForTitled(p, "Warning");
        QVERIFY2(!question.isEmpty(), "no save question");
        closeWindow(question);
        QVERIFY2(waitUntilGone(p, question), "the question did not close");
        // What a dismissed question led to before has had its time: the program's end, or the
        // handed collection in the window.
        QVERIFY2(!p->waitForFinished(3000), "the program ended");
        QCOMPARE(titleOf(window), QString("Zentari - Stamps*"));
        QCOMPARE(readAll(file), original);

        closeWindow(window);
        const QString again = waitForTitled(p, "Warning");
        QVERIFY2(!again.isEmpty(), "no save question at the second close");
        clickAt(again, kQuestionYes.x(), kQuestionYes.y());
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);
        QVERIFY2(readAll(file) != original, "the change was not kept for the save");
    }

    // Text typed into the fast-edit form beside the grid, and nothing else: the window closed as
    // a window manager closes it asks "Save changes?", and Yes keeps the text in the saved file.
    void fastEditTextAtTheWindowClose()
    {
        const QString root = QDir::homePath() + "/fastedit-close";
        QProcess *p = nullptr;
        QString window;
        openSample(root, &p, &window);
        if (QTest::currentTestFailed())
            return;
        const QString file = root + "/Stamps.znt/Stamps.znt";
        clickAt(window, kGridRow.x(), kGridRow.y());
        const QImage page = settledPicture(window, kPreview);
        QVERIFY2(!page.isNull(), "the item's page did not settle");
        clickAt(window, kRibbonEdit.x(), kRibbonEdit.y());
        const QImage form =
            settledPicture(window, kPreview, [&](const QImage &now) { return difference(now, page) > 4; });
        QVERIFY2(!form.isNull(), "Edit showed no form beside the grid");
        QCOMPARE(titleOf(window), QString("Zentari - Stamps"));

        clickAt(window, kFastEditNotes.x(), kFastEditNotes.y());
        typeKeys(window, "End");
        typeText(" Zebra note");
        closeWindow(window);
        const QString question = waitForTitled(p, "Warning");
        QVERIFY2(!question.isEmpty(), "no save question at the close");
        QCOMPARE(titleOf(window), QString("Zentari - Stamps*"));
        clickAt(question, kQuestionYes.x(), kQuestionYes.y());
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitCode(), 0);

        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile d(&store, &settings);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDataStream stream(&f);
        stream.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(d.load(stream, QFileInfo(file).absolutePath() + "/", file), 0);
        const int notes = d.headerIndexByKey("notes");
        QVERIFY(notes >= 0);
        QStringList withNote;
        for (const CDataFile::slinedata *r : qAsConst(d.doc.records)) {
            const QString text = d.fieldText(const_cast<CDataFile::slinedata *>(r), notes, false, false);
            if (text.endsWith(" Zebra note"))
                withNote << text;
        }
        QCOMPARE(withNote.size(), 1);
    }

    // Dialogs left as they were mark nothing; a window left without a choice asks nothing. Over
    // the sample: Filter Editor's Done and Search Settings' OK untouched leave no "*". With a
    // change, the start page's question answered No; there the "Create New" chooser, closed
    // by its close button and by Escape, leads back without a save question.
    void nothingChangedNothingAsked()
    {
        const QString root = QDir::homePath() + "/untouched";
        QVERIFY(copyTree(kSample, root + "/Stamps.znt"));
        // Not a first start, whose preferences would come before the start page.
        QVERIFY(notAFirstStart());
        QProcess *p = startProgram(root, {"Stamps.znt/Stamps.znt"});
        QVERIFY(p->waitForStarted(kStartMs));
        const QString window = waitForTitled(p, "Zentari - Stamps");
        QVERIFY2(!window.isEmpty(), "the sample did not open");
        const auto titledWindow = [p](const QString &title) {
            for (const QString &w : windowsOf(p->processId())) {
                if (titleOf(w) == title)
                    return true;
            }
            return false;
        };

        const QString editor = repeatUntilTitled(p, "Filter Editor", [&] { clickAt(window, kRibbonFilter.x(), kRibbonFilter.y()); });
        QVERIFY2(!editor.isEmpty(), "Filter showed no Filter Editor");
        clickAt(editor, kFilterDone.x(), kFilterDone.y());
        QVERIFY2(waitUntilGone(p, editor), "the Filter Editor did not close");
        const QString settings = openByClick(p, window, kSearchSettings, "Search Settings");
        QVERIFY2(!settings.isEmpty(), "the magnifier showed no Search Settings");
        clickAt(settings, kSearchSettingsOk.x(), kSearchSettingsOk.y());
        QVERIFY2(waitUntilGone(p, settings), "Search Settings did not close");
        // The "*" of a change shows within a fraction of a second.
        QVERIFY2(!QTest::qWaitFor([&] { return titleOf(window) != "Zentari - Stamps"; }, 3000),
                 qPrintable(titleOf(window)));

        const QString form = openByClick(p, window, kLeftBarAdd, "Edit Item");
        QVERIFY2(!form.isEmpty(), "Add showed no entry form");
        typeText("Penny Black");
        clickAt(form, kFormOk.x(), kFormOk.y());
        QVERIFY2(waitUntilGone(p, form), "the entry form did not close");
        QVERIFY2(titleBecomes(window, "Zentari - Stamps*"), qPrintable(titleOf(window)));
        const QString question = openByClick(p, window, kLeftBarOpen, "Warning");
        QVERIFY2(!question.isEmpty(), "the start page asked nothing about the change");
        clickAt(question, kQuestionNo.x(), kQuestionNo.y());
        QVERIFY2(waitUntilGone(p, question), "the question did not close");

        // The start page's New shows the chooser: each time after the first, the start page is
        // back.
        for (const QString &way : {QString("close button"), QString("Escape"), QString()}) {
            // The start page takes clicks once it has built its cards.
            const QString chooser =
                repeatUntilTitled(p, "Create New", [&] { clickAt(window, kTopBarNew.x(), kTopBarNew.y()); });
            QVERIFY2(!chooser.isEmpty(), "New on the start page showed no chooser");
            if (way.isEmpty())
                break;
            if (way == "Escape") {
                QVERIFY2(keysClose(p, chooser, "Escape"), "Escape did not close the chooser");
            } else {
                closeWindow(chooser);
                QVERIFY2(waitUntilGone(p, chooser), "the chooser did not close");
            }
            QVERIFY2(!QTest::qWaitFor([&] { return titledWindow("Warning"); }, 3000),
                     qPrintable("asked to save after the chooser's " + way));
        }
    }

    // Ways out that would drop work ask first, and the question closed without an answer keeps
    // the work. Over the sample: the template editor with a new field and the cards creator with
    // a card not yet saved, each closed as a window manager closes windows; then, with an item
    // added and the start page's question answered No, a collection's card chosen there.
    void waysOutAskBeforeDroppingWork()
    {
        const QString root = QDir::homePath() + "/ways-out";
        const QString file = root + "/Stamps.znt/Stamps.znt";
        QVERIFY(notAFirstStart());
        QProcess *p = nullptr;
        QString window;
        openSample(root, &p, &window);
        if (QTest::currentTestFailed())
            return;
        const QByteArray original = readAll(file);
        QVERIFY(!original.isEmpty());
        // Closed by the window manager: the save question comes; closed the same way it keeps
        // the window; closed again, No lets it go.
        const auto askedAtEachClose = [&](const QString &editor, const QString &what) {
            closeWindow(editor);
            const QString question = waitForTitled(p, "Warning");
            QVERIFY2(!question.isEmpty(), qPrintable(what + " closed without asking"));
            closeWindow(question);
            QVERIFY2(waitUntilGone(p, question), "the question did not close");
            QVERIFY2(!QTest::qWaitFor([&] { return !windowsOf(p->processId()).contains(editor); }, 3000),
                     qPrintable(what + " closed though the question had no answer"));
            closeWindow(editor);
            const QString again = waitForTitled(p, "Warning");
            QVERIFY2(!again.isEmpty(), qPrintable(what + " closed at the second close without asking"));
            clickAt(again, kQuestionNo.x(), kQuestionNo.y());
            QVERIFY2(waitUntilGone(p, editor), qPrintable(what + " did not close after No"));
        };

        // The template editor (on its warning's Yes) with a field added through its field dialog.
        const QString warning = repeatUntilTitled(p, "Question", [&] {
            clickAt(window, kLeftBarStructurePage.x(), kLeftBarStructurePage.y());
            clickAt(window, kRibbonEditTemplate.x(), kRibbonEditTemplate.y());
        });
        QVERIFY2(!warning.isEmpty(), "Edit Template asked nothing");
        clickAt(warning, kQuestionYes.x(), kQuestionYes.y());
        const QString editor = waitForTitled(p, "Template Editor");
        QVERIFY2(!editor.isEmpty(), "no template editor");
        const QString fieldDialog = openByClick(p, editor, kEditorAddField, "Edit");
        QVERIFY2(!fieldDialog.isEmpty(), "the editor's field button showed no field dialog");
        typeText("Grade");
        clickAt(fieldDialog, kFieldDialogOk.x(), kFieldDialogOk.y());
        QVERIFY2(waitUntilGone(p, fieldDialog), "the field dialog did not close");
        askedAtEachClose(editor, "the template editor with a new field");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(readAll(file), original);

        // A new card, made by the quick creator and not yet saved in the cards creator.
        const QString manager = repeatUntilTitled(p, "Cards Manager", [&] {
            clickAt(window, kLeftBarHome.x(), kLeftBarHome.y());
            clickAt(window, kRibbonCardsArrow.x(), kRibbonCardsArrow.y());
            clickAt(window, kCardsManagerEntry.x(), kCardsManagerEntry.y());
        });
        QVERIFY2(!manager.isEmpty(), "the Cards menu showed no Cards Manager");
        const QString quick = openByClick(p, manager, kCardsManagerNew, "Quick cards creator");
        QVERIFY2(!quick.isEmpty(), "the Cards Manager's New showed no quick creator");
        const QString creator = openByClick(p, quick, kQuickCreatorOk, "Cards Creator");
        QVERIFY2(!creator.isEmpty(), "the quick creator's Ok showed no cards creator");
        askedAtEachClose(creator, "the cards creator with an unsaved card");
        if (QTest::currentTestFailed())
            return;
        for (const QString &w : {quick, manager}) {
            if (windowsOf(p->processId()).contains(w)) {
                closeWindow(w);
                QVERIFY2(waitUntilGone(p, w), "the cards windows did not close");
            }
        }

        // An item added; No on the start page's question drops it: the collection is read again
        // from its file, and Home on the start page brings it back as saved, without "*".
        addItem(p, window, "Zentari - Stamps");
        if (QTest::currentTestFailed())
            return;
        const QString question = openByClick(p, window, kLeftBarOpen, "Warning");
        QVERIFY2(!question.isEmpty(), "the start page asked nothing about the change");
        clickAt(question, kQuestionNo.x(), kQuestionNo.y());
        QVERIFY2(waitUntilGone(p, question), "the question did not close");
        QVERIFY2(QTest::qWaitFor([&] { return titleOf(window) == "Zentari - Stamps"; }, kStartMs),
                 qPrintable("the change refused stayed: " + titleOf(window)));
        clickAt(window, kLeftBarHome.x(), kLeftBarHome.y());
        QVERIFY2(!QTest::qWaitFor([&] { return titleOf(window) != "Zentari - Stamps"; }, 3000),
                 qPrintable(titleOf(window)));
        QCOMPARE(readAll(file), original);
    }

    // The sample opened with its picture folder gone (a disk not mounted): the open says so,
    // and the title shows the collection unchanged while the message is up and after it; the
    // window then closes without asking to save.
    void openedWithoutPicturesIsUnchanged()
    {
        const QString root = QDir::homePath() + "/no-pictures";
        QVERIFY(copyTree(kSample, root + "/Stamps.znt"));
        QVERIFY(QDir(root + "/Stamps.znt/Stamps").removeRecursively());
        QProcess *p = startProgram(root, {"Stamps.znt/Stamps.znt"});
        QVERIFY(p->waitForStarted(kStartMs));
        const QString warning = waitForTitled(p, "Warning");
        QVERIFY2(!warning.isEmpty(), "the missing picture folder was not reported");
        const QString window = waitForTitled(p, "Zentari - Stamps");
        if (window.isEmpty()) {
            QStringList titles;
            for (const QString &w : windowsOf(p->processId()))
                titles << titleOf(w);
            QFAIL(qPrintable("no window titled as the unchanged sample, only: " + titles.join(", ")));
        }
        // The "*" of a change shows within a fraction of a second.
        QVERIFY2(!QTest::qWaitFor([&] { return titleOf(window) != "Zentari - Stamps"; }, 3000),
                 qPrintable(titleOf(window)));
        QVERIFY2(keysClose(p, warning, "Escape"), "Escape did not close the message");
        QVERIFY2(!QTest::qWaitFor([&] { return titleOf(window) != "Zentari - Stamps"; }, 3000),
                 qPrintable(titleOf(window)));
        closeWindow(window);
        QVERIFY2(p->waitForFinished(kStartMs), "the window closed by its close button asked something or stayed");
        QCOMPARE(p->exitCode(), 0);
    }

    // A file refused as damaged, named at the start: by its message it is already out of the
    // collections the start page lists, then and at the next start.
    void damagedFileIsNotListed()
    {
        const QString root = QDir::homePath() + "/damaged";
        QVERIFY(copyTree(kSample, root + "/Stamps.znt"));
        const QString file = root + "/Stamps.znt/Stamps.znt";
        QByteArray bytes = readAll(file);
        bytes.truncate(bytes.size() / 2);
        QVERIFY(writeAll(file, bytes));
        QProcess *p = startProgram(root, {"Stamps.znt/Stamps.znt"});
        QVERIFY(p->waitForStarted(kStartMs));
        const QString error = waitForTitled(p, "Error");
        QVERIFY2(!error.isEmpty(), "the damaged file was not reported");
        // The stored list is what the start page and the next start read.
        QVERIFY2(!storedRecent().contains(file), qPrintable(storedRecent().join('\n')));
    }

    // Where the settings file cannot be written the agreement comes up; closing it without
    // accepting ends the program with exit code 0 and leaves no settings behind.
    void agreementNotAcceptedEndsTheStart()
    {
        const QString blocked = QDir::homePath() + "/blocked-data";
        QVERIFY(writeAll(blocked, "a file where the data folder should be"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", blocked);
        QProcess *p = startProgram(QDir::homePath(), {}, env);
        QVERIFY(p->waitForStarted(kStartMs));
        const QString dialog = waitForWindow(p);
        QVERIFY2(!dialog.isEmpty(), "no agreement appeared");
        closeWindow(dialog);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(readAll(blocked), QByteArray("a file where the data folder should be"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestZentari)
#include "tstx_zentari.moc"

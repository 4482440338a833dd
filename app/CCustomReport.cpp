/*
 * Shows the report templates found in the collection's image folder and lets the user create,
 * edit, copy, import, delete, print or export them. scanReportFolder reads the files into
 * `templates`, fillTemplateList turns that list into rows that carry index + 1, and
 * currentTemplate maps the current row back to its entry for the handlers. Handlers that may have
 * changed the folder finish with a scan followed by a fill, in that order, because the rows hold
 * indexes into the list just rebuilt. A scan also ends the life of pointers that currentTemplate
 * handed out earlier.
 */
#include "CCustomReport.h"

#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CREPage.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "CardTemplateHeader.h"
#include "CheckedFileWriter.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace {

constexpr int kCustomReportWidth = 650;
constexpr int kCustomReportHeight = 590;
constexpr int kIndexRole = 256; // a row's index in `templates`, plus 1
constexpr int kCustomReportListRole = 17;
constexpr int kIconButtonRole = 1;
const QRect kListRect(10, 10, 350, 480);
const QRect kPreviewRect(380, 10, 256, 256);
constexpr int kButtonRowY = 500;
constexpr int kIconButtonWidth = 80;
constexpr int kIconButtonHeight = 44;
constexpr double kIconScale = 0.5;
// Bytes per read in copyIntoFolder, 65536: a file of 150000 bytes goes over in chunks of 65536,
// 65536 and 18928.
constexpr qint64 kCustomReportCopyChunk = 1 << 16;
// Template pages are measured in quarter millimetres.
constexpr double kUnitsPerInch = 4 * 25.4;
// The paper dialog's mode for a report: no card fields.
constexpr int kReportPaperMode = -5;

// Font Awesome 4.7 glyphs.
constexpr int kCustomReportGlyphNew = 0xF15B;
constexpr int kGlyphEdit = 0xF044;
constexpr int kGlyphPrint = 0xF02F;
constexpr int kGlyphPdf = 0xF1C1;
constexpr int kCustomReportGlyphAdd = 0xF067;
constexpr int kGlyphCopy = 0xF0C5;
constexpr int kCustomReportGlyphDelete = 0xF00D;

// The prefix matters only for naming new files. scanReportFolder lists by suffix, so a template
// with another base name is shown as well.
const QString kFilePrefix = QStringLiteral("report");
const QString kFileSuffix = QStringLiteral(".ztr");

} // namespace

CCustomReport::CCustomReport(CDataFile *doc_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent)
    , doc(doc_)
    , settings(settings_)
{
    // The order matters: filling the list touches the list, the preview label and the buttons that
    // buildForm creates, and it shows what the scan has put into `templates`.
    buildForm();
    placeWindow();
    scanReportFolder();
    fillTemplateList();
}

AweasomePushButton *CCustomReport::makeIconButton(const char *caption, int glyph, const char *iconColour)
{
    // `iconColour` tints the glyph only; the caption is set to white below. The button is a child
    // of this widget, which deletes it.
    auto *b = new AweasomePushButton(this, glyph, QColor(QString::fromLatin1(iconColour)), kIconScale, false, true);
    // The role's sheet first: the button's own colours are rules appended after it.
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style)
        style->applyStyleSheet(b, kIconButtonRole);
    b->setText(tr_(caption));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setButtonSize(kIconButtonWidth, kIconButtonHeight);
    b->setTextColor(Qt::white);
    // The greys of the buttons, tinted by the colour scheme.
    if (style)
        b->updateBackgroundColorStyle(style);
    else
        b->setBackgroundColors(QColor(QStringLiteral("#AAAAAA")), QColor(QStringLiteral("#888888")));
    iconButtons.append(b);
    return b;
}

void CCustomReport::buildForm()
{
    doneButton = new QPushButton(tr_("Done"), this);
    doneButton->resize(80, 20);
    connect(doneButton, &QPushButton::clicked, this, &CCustomReport::OnOk);

    list = new AweasomeListWidget(settings, QStringLiteral("CCustomReport"), this);
    list->setObjectName(QStringLiteral("CCustomReport"));
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragEnabled(true);
    list->setDropIndicatorShown(true);
    // Connected before the icon buttons exist. OnItemChanged reaches them through updateButtons,
    // so no row may be added or selected until this method has created them all.
    connect(list, &QListWidget::itemSelectionChanged, this, &CCustomReport::OnItemChanged);

    previewLabel = new QLabel(this);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; border: none; }"));

    newButton = makeIconButton("New", kCustomReportGlyphNew, "white");
    editButton = makeIconButton("Edit", kGlyphEdit, "white");
    printButton = makeIconButton("Print", kGlyphPrint, "white");
    pdfButton = makeIconButton("PDF", kGlyphPdf, "white");
    addButton = makeIconButton("Add", kCustomReportGlyphAdd, "green");
    copyButton = makeIconButton("Copy", kGlyphCopy, "white");
    deleteButton = makeIconButton("Delete", kCustomReportGlyphDelete, "red");
    connect(newButton, &QAbstractButton::clicked, this, &CCustomReport::OnNew);
    connect(editButton, &QAbstractButton::clicked, this, &CCustomReport::OnEdit);
    connect(printButton, &QAbstractButton::clicked, this, &CCustomReport::OnPrint);
    connect(pdfButton, &QAbstractButton::clicked, this, &CCustomReport::OnPDF);
    connect(addButton, &QAbstractButton::clicked, this, &CCustomReport::OnAdd);
    connect(copyButton, &QAbstractButton::clicked, this, &CCustomReport::OnCopy);
    connect(deleteButton, &QAbstractButton::clicked, this, &CCustomReport::OnDelete);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(doneButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(list, kCustomReportListRole);
    }
    resize(kCustomReportWidth, kCustomReportHeight);
    // A hidden body gets no resize event until it is shown; tests and the opener read the
    // geometry before that.
    resizeEvent(nullptr);
}

// Sets up the parent window rather than this widget, so a body built without a parent keeps its
// size and gets no title or placing.
void CCustomReport::placeWindow()
{
    QWidget *wrapper = parentWidget();
    if (!wrapper)
        return;
    wrapper->setWindowTitle(tr_("Choose Report"));
    wrapper->resize(kCustomReportWidth, kCustomReportHeight);
    wrapper->setFixedSize(kCustomReportWidth, kCustomReportHeight);
    // With CustomizeWindowHint the title bar has only the parts named here, a title and a close
    // button. Changing the flags hides a window that is already visible, so this belongs to
    // construction, before the window is shown.
    wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QWidget *opener = wrapper->parentWidget();
    centreDialogOver(wrapper, opener ? opener->window() : nullptr, kCustomReportWidth, kCustomReportHeight);
}

// An empty result stands for "no folder", and callers test for it before they join a file name to
// it. They join without a separator and so rely on the trailing slash.
QString CCustomReport::reportFolder() const
{
    if (!doc || !doc->storage)
        return QString();
    return doc->storage->imageSettings.imagesPath();
}

QString CCustomReport::nextFreeFileName() const
{
    const QString folder = reportFolder();
    if (folder.isEmpty())
        return QString();
    // Counting restarts at 1 on each call, so gaps are used again: with report1.ztr and
    // report3.ztr present the result is report2.ztr. Nothing is created here, so the name is free
    // only until some file is written under it.
    for (int n = 1; n <= lastReportNumber; ++n) {
        const QString name = kFilePrefix + QString::number(n) + kFileSuffix;
        // A link, a folder or a file whose head is refused still takes its number.
        const QFileInfo info(folder + name);
        // exists() follows links and is false for a link whose target is gone; isSymLink() catches
        // that case, so the link's name counts as taken.
        if (!info.exists() && !info.isSymLink())
            return name;
    }
    return QString();
}

// `info` may be partly filled when this returns false, so callers must drop it then. The path is
// set only after the head has passed.
bool CCustomReport::readTemplateHeader(const QString &path, CTemplateInfo *info) const
{
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    if (!readCardTemplateHeader(&file, info, settings))
        return false;
    info->path = path;
    return true;
}

// Clearing comes first, so a collection without a folder ends with an empty list instead of the
// previous entries. Until fillTemplateList has run, the rows still carry indexes into the old
// list.
void CCustomReport::scanReportFolder()
{
    templates.clear();
    const QString folder = reportFolder();
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder).entryList(QStringList{QStringLiteral("*.ztr")},
                                                     QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QString &name : names) {
        CTemplateInfo info;
        if (readTemplateHeader(folder + name, &info))
            templates.append(info);
    }
}

void CCustomReport::fillTemplateList()
{
    // Clearing and filling runs OnItemChanged, which would take the rows it passes on the way
    // for the user's choice.
    const int wanted = currentRow;
    list->clear();
    // Giving the list as parent both appends the row and makes the list its owner.
    for (int i = 0; i < templates.size(); ++i) {
        auto *row = new QListWidgetItem(templates.at(i).title, list);
        row->setData(kIndexRole, i + 1);
    }
    previewLabel->setPixmap(QPixmap());
    currentRow = wanted;
    // The choice is kept by row number, not by path. With four templates and row 3 chosen,
    // deleting that one leaves three; 3 is no longer below the size, so row 0 is taken. Deleting
    // row 1 instead leaves row 1 chosen, now holding another template. setCurrentRow brings the
    // preview back through OnItemChanged.
    if (currentRow >= 0 && currentRow < templates.size()) {
        list->setCurrentRow(currentRow);
    } else if (!templates.isEmpty()) {
        currentRow = 0;
        list->setCurrentRow(0);
    }
    // Needed for an empty list, where no row is made current and the buttons that act on a
    // template must be disabled.
    updateButtons();
}

// The pointer leads into `templates` and is valid only until that list changes. A handler that
// needs the entry after a rescan must copy the values out first.
const CTemplateInfo *CCustomReport::currentTemplate() const
{
    const QListWidgetItem *row = list->currentItem();
    if (!row)
        return nullptr;
    bool isNumber = false;
    // A row without the role converts with isNumber false, and a stored 0 becomes -1; both give
    // null. Stored 1 is the entry at index 0.
    const int index = row->data(kIndexRole).toInt(&isNumber) - 1;
    if (!isNumber || index < 0 || index >= templates.size())
        return nullptr;
    return &templates.at(index);
}

void CCustomReport::updateButtons()
{
    const bool chosen = currentTemplate() != nullptr;
    for (AweasomePushButton *b : {deleteButton, copyButton, editButton, printButton, pdfButton})
        b->setEnabled(chosen);
    for (AweasomePushButton *b : {newButton, addButton})
        b->setEnabled(true);
    doneButton->setEnabled(true);
}

// Paths are compared as plain strings against folder + name as the scan joined them, so the same
// file spelled with other separators is not found.
void CCustomReport::selectReportByPath(const QString &path)
{
    for (int index = 0; index < templates.size(); ++index) {
        if (templates.at(index).path != path)
            continue;
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(kIndexRole).toInt() == index + 1) {
                list->setCurrentRow(row);
                return;
            }
        }
        return;
    }
}

// Only raises a flag. printReport clears it when a run starts and looks at it once per sheet, so
// the sheet being drawn is still finished.
void CCustomReport::onStopReport()
{
    stopRequested = true;
}

void CCustomReport::OnOk()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
    else
        close();
}

void CCustomReport::OnItemChanged()
{
    // Comes before the early return, so that losing the selection also disables the buttons that
    // need a template.
    updateButtons();
    const CTemplateInfo *entry = currentTemplate();
    if (!entry)
        return;
    QImage preview = entry->preview;
    // Only larger pictures are scaled, with their proportions kept: 512 x 256 becomes 256 x 128,
    // while 100 x 100 stays as it is. The entry's own image is not altered.
    if (preview.width() > kPreviewRect.width() || preview.height() > kPreviewRect.height())
        preview = preview.scaled(kPreviewRect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    previewLabel->setPixmap(QPixmap::fromImage(preview));
    currentRow = list->currentRow();
}

void CCustomReport::noFreeName()
{
    const QString folder = reportFolder();
    // An empty name from nextFreeFileName does not tell which case occurred, so the folder is
    // asked for again to choose the text.
    const QString why = folder.isEmpty()
        ? tr_("The collection has no folder for its reports.")
        : CheckedFileWriter::describe(folder, tr_("Every name from %1 to %2 is taken.")
                                                  .arg(kFilePrefix + QLatin1Char('1') + kFileSuffix,
                                                       kFilePrefix + QString::number(lastReportNumber) + kFileSuffix));
    showInfoBox(tr_("Error"), tr_("Can't save report!") + QLatin1Char('\n') + why, settings, this);
}

void CCustomReport::OnNew()
{
    QString title;
    QSizeF size;
    {
        CPaperSizeDlgWin paper(settings, this, false, kReportPaperMode);
        paper.body->matchPaperSize();
        ModalSeam::exec(&paper, QStringLiteral("paperSize"), paper.windowTitle());
        if (paper.body->result != 0)
            return;
        title = paper.body->titleEdit->text();
        // Converts inches to page units, 101.6 to the inch: a width of 10 gives 1016 units, which
        // is 254 mm.
        size = QSizeF(paper.body->width * kUnitsPerInch, paper.body->height * kUnitsPerInch);
    }
    // Found before the editor opens, so that the user does not design a report that has no name to
    // be saved under.
    const QString name = nextFreeFileName();
    if (name.isEmpty()) {
        noFreeName();
        return;
    }
    {
        CReportCreatorWin editor(doc, settings, this, 0);
        CReportPE *view = editor.body->view;
        view->title = title;
        if (CREPage *page = view->currentPage())
            page->setSize(size);
        // The editor saves into the report folder under this bare name when the user saves.
        view->fileName = name;
        editor.body->refreshPanels();
        view->OnZoomNormal();
        ModalSeam::exec(&editor, QStringLiteral("reportEditor"), editor.windowTitle());
    }
    // The editor's result is not consulted: the folder is read again either way, and a report that
    // was not saved simply does not appear.
    scanReportFolder();
    fillTemplateList();
}

void CCustomReport::OnEdit()
{
    const CTemplateInfo *entry = currentTemplate();
    if (!entry)
        return;
    QFile file(entry->path);
    if (!openRegularFile(file))
        return;
    {
        CReportCreatorWin editor(doc, settings, this, 0);
        CReportPE *view = editor.body->view;
        view->fileName = QFileInfo(entry->path).fileName();
        QDataStream stream(&file);
        // QDataStream encodes some types differently from version to version, so this must be set
        // before the load and agree with the version used in readsAsTemplate and the print run.
        stream.setVersion(QDataStream::Qt_4_6);
        const int loaded = view->load(stream);
        // The view holds the loaded template by now, and the editor may write to this same file,
        // so the handle is not kept open while it runs.
        file.close();
        // A template whose head passed but whose body is damaged (or that no page can show)
        // loads as an empty page; saving that would replace the file, so the editor is not
        // opened on it.
        if (loaded != 0) {
            sayUnusable(entry->title, view->refusalReason());
            return;
        }
        editor.body->refreshPanels();
        editor.body->markStored();
        ModalSeam::exec(&editor, QStringLiteral("reportEditor"), editor.windowTitle());
    }
    scanReportFolder();
    fillTemplateList();
}

QString CCustomReport::copyIntoFolder(const QString &source)
{
    // Chosen by the user: a pipe or a device there would never be read to its end.
    QFile from(source);
    // Opened before a name is looked for; a source that cannot be opened has already been reported
    // by this call.
    if (!openChosenFile(from, source))
        return QString();
    const QString name = nextFreeFileName();
    if (name.isEmpty()) {
        noFreeName();
        return QString();
    }
    const QString target = reportFolder() + name;
    // Written aside and renamed: a copy cut short (a full disk) never stays under a template's name.
    CheckedFileWriter to(target);
    bool copied = to.open();
    while (copied && !from.atEnd()) {
        const QByteArray chunk = from.read(kCustomReportCopyChunk);
        // An empty chunk before the end of the file means that the read failed, and a short write
        // counts as a failure too. Either one ends the loop and leaves the target name unused.
        copied = !chunk.isEmpty() && to.write(chunk) == chunk.size();
    }
    if (!copied || !to.commit()) {
        // The writer's own failure is preferred; when it has none, the trouble came from reading
        // the source.
        const QString reason = to.failure().isEmpty() ? from.errorString() : to.failure();
        showInfoBox(tr_("Error"), tr_("Can't create file!") + QLatin1Char('\n') + CheckedFileWriter::describe(target, reason),
                    settings, this);
        to.cancel();
        return QString();
    }
    return target;
}

bool CCustomReport::openChosenFile(QFile &file, const QString &path)
{
    QString reason;
    if (openRegularFile(file, &reason))
        return true;
    showInfoBox(tr_("Error"),
                tr_("Can't open file!") + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason,
                settings, this);
    return false;
}

bool CCustomReport::readsAsTemplate(const QString &path, QString *reason) const
{
    // OnAdd chooses its message by whether this is empty, so text left from an earlier call must
    // not survive.
    reason->clear();
    CTemplateInfo head;
    if (!readTemplateHeader(path, &head))
        return false;
    // Opened a second time because the load has to start at the first byte, while the head was
    // read through a separate file object. The view is a temporary, used only to find out whether
    // the whole template loads.
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    CReportPE view(doc, settings);
    if (view.load(stream) == 0)
        return true;
    if (view.geometryRefused || view.pictureBudgetExceeded)
        *reason = view.refusalReason();
    return false;
}

void CCustomReport::sayUnusable(const QString &name, const QString &reason)
{
    showInfoBox(tr_("Error"),
                tr_("This report template cannot be used:") + QStringLiteral("\r\n") + name + QStringLiteral("\r\n")
                    + reason,
                settings, this);
}

void CCustomReport::OnAdd()
{
    const QString path = ModalSeam::openFileName(this, tr_("Add Report"),
                                                 settings ? settings->documentsFolder() : QString(),
                                                 tr_("Report files") + QStringLiteral("(*.ztr)"));
    // Covers a cancelled dialog, which gives an empty path, and a bare root such as "C:/", which
    // has three characters.
    if (path.size() <= 3)
        return;
    {
        // Opened only to report an unreadable file with its real reason; readsAsTemplate would
        // return false with no reason, and the user would be told that it is not a template. The
        // block closes it again before the checks below.
        QFile chosen(path);
        if (!openChosenFile(chosen, path))
            return;
    }
    // A file the list would not show, or the editor not open, is not put into the folder: it
    // would only take a template's name there, unseen.
    QString reason;
    if (!readsAsTemplate(path, &reason)) {
        if (!reason.isEmpty())
            sayUnusable(QFileInfo(path).fileName(), reason);
        else
            showInfoBox(tr_("Error"),
                        tr_("This file is not a report template:") + QStringLiteral("\r\n") + QFileInfo(path).fileName(),
                        settings, this);
        return;
    }
    if (copyIntoFolder(path).isEmpty())
        return;
    scanReportFolder();
    fillTemplateList();
}

void CCustomReport::OnCopy()
{
    const CTemplateInfo *entry = currentTemplate();
    if (!entry)
        return;
    // The path is passed by reference out of `templates`, which is fine because copyIntoFolder
    // does not rescan. The current row number stays as it was, so the copy is not selected for the
    // user.
    if (copyIntoFolder(entry->path).isEmpty())
        return;
    scanReportFolder();
    fillTemplateList();
}

void CCustomReport::OnDelete()
{
    const CTemplateInfo *entry = currentTemplate();
    if (!entry)
        return;
    // Copied so that the removal does not depend on the entry still being in place after the
    // question has been answered.
    const QString path = entry->path;
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to delete selected item?")
                         + QStringLiteral("\r\n") + entry->title;
    // Only an answer of 0 goes on to delete.
    if (askQuestion(tr_("Question"), text, settings, this) != 0)
        return;
    // The rescan decides what is shown: if the file is still there, its row comes back.
    QFile::remove(path);
    scanReportFolder();
    fillTemplateList();
}

void CCustomReport::OnPrint()
{
    printReport(ReportToPrinter);
}

void CCustomReport::OnPDF()
{
    printReport(ReportToPdf);
}

void CCustomReport::paintEvent(QPaintEvent *)
{
    // Without a style nothing is drawn here.
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (!style)
        return;
    QPainter painter(this);
    style->paintBackground(&painter, this, 0, false);
}

// `event` is null when buildForm calls this directly, so code added here must not dereference it.
void CCustomReport::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    // Centres the button, which is 80 wide: in a window of 650 x 590 it lands at 285, 560, below
    // the icon buttons, which end at 544. The other positions are fixed and ignore the window's
    // size.
    doneButton->move(width() / 2 - 40, height() - 30);
    list->setGeometry(kListRect);
    previewLabel->setGeometry(kPreviewRect);
    newButton->move(10, kButtonRowY);
    copyButton->move(95, kButtonRowY);
    addButton->move(180, kButtonRowY);
    deleteButton->move(270, kButtonRowY);
    editButton->move(380, kButtonRowY);
    printButton->move(470, kButtonRowY);
    pdfButton->move(555, kButtonRowY);
}

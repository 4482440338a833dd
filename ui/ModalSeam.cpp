#include "ModalSeam.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

namespace {

ModalSeam::Handler &currentHandler()
{
    static ModalSeam::Handler handler;
    return handler;
}

ModalSeam::InfoBoxBuilder &currentInfoBoxBuilder()
{
    static ModalSeam::InfoBoxBuilder builder = nullptr;
    return builder;
}

ModalSeam::Answer askHandler(const ModalSeam::Request &req)
{
    const ModalSeam::Handler &h = currentHandler();
    return h ? h(req) : ModalSeam::Answer();
}

// Runs a dialog and gives the keyboard back to the window it was asked from. A window manager
// does that when the dialog's window goes; without one the keyboard falls to the screen's root,
// and keys then reach only the window under the pointer: Escape in a manager went nowhere after
// a box of its own (a name asked, a question answered) until one of its fields was clicked.
int execGivingFocusBack(QDialog *dlg)
{
    QPointer<QWidget> from = QApplication::activeWindow();
    if (!from && dlg->parentWidget())
        from = dlg->parentWidget()->window();
    const int result = dlg->exec();
    const QWidget *modal = QApplication::activeModalWidget();
    if (from && from != dlg && from->isVisible() && (!modal || modal == from))
        from->activateWindow();
    return result;
}

} // namespace

ModalSeam::Handler ModalSeam::install(Handler handler)
{
    Handler previous = currentHandler();
    currentHandler() = std::move(handler);
    return previous;
}

bool ModalSeam::active()
{
    return bool(currentHandler());
}

int ModalSeam::exec(QDialog *dlg, const QString &kind, const QString &title, const QString &text, bool *answered)
{
    Request req;
    req.kind = kind;
    req.title = title;
    req.text = text;
    req.dialog = dlg;
    const Answer a = askHandler(req);
    if (answered)
        *answered = a.answered;
    if (a.answered)
        return a.result;
    return dlg ? execGivingFocusBack(dlg) : -1;
}

namespace {

// Qt's file dialog made a child of one of the program's windows takes over that window's style
// sheets, which are written for the program's own widgets: they drew its file list black on
// black. The chooser is a window of its own instead, modal and kept above the window it was
// asked from, and keeps the platform's look.
QStringList runChooser(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                       QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                       QFileDialog::Options options = QFileDialog::Options())
{
    QFileDialog dialog(nullptr, caption, dir, filter);
    dialog.setObjectName(QStringLiteral("ztFileChooser"));
    dialog.setOptions(options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (QWidget *window = parent ? parent->window() : nullptr) {
        dialog.winId();
        if (window->windowHandle() && dialog.windowHandle())
            dialog.windowHandle()->setTransientParent(window->windowHandle());
        const QRect over = window->frameGeometry();
        const QSize size = dialog.sizeHint().expandedTo(dialog.size());
        dialog.move(over.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    if (execGivingFocusBack(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString firstOf(const QStringList &paths)
{
    return paths.isEmpty() ? QString() : paths.first();
}

// Asks the handler for a path; runs the real chooser when nobody answers.
template<typename Chooser>
QString choosePath(const char *kind, const QString &caption, const QString &dir, const QString &filter, Chooser chooser)
{
    ModalSeam::Request req;
    req.kind = QLatin1String(kind);
    req.title = caption;
    req.directory = dir;
    req.filter = filter;
    const ModalSeam::Answer a = askHandler(req);
    return a.answered ? a.path : chooser();
}

} // namespace

QString ModalSeam::existingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                     QFileDialog::Options options)
{
    return choosePath("folder", caption, dir, QString(),
                      [&] {
                          return firstOf(runChooser(parent, caption, dir, QString(), QFileDialog::Directory,
                                                    QFileDialog::AcceptOpen, options | QFileDialog::ShowDirsOnly));
                      });
}

QString ModalSeam::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return choosePath("openFile", caption, dir, filter,
                      [&] {
                          return firstOf(runChooser(parent, caption, dir, filter, QFileDialog::ExistingFile,
                                                    QFileDialog::AcceptOpen));
                      });
}

QStringList ModalSeam::openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter)
{
    Request req;
    req.kind = QStringLiteral("openFiles");
    req.title = caption;
    req.directory = dir;
    req.filter = filter;
    const Answer a = askHandler(req);
    return a.answered ? a.paths
                      : runChooser(parent, caption, dir, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString ModalSeam::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return choosePath("saveFile", caption, dir, filter,
                      [&] {
                          return firstOf(runChooser(parent, caption, dir, filter, QFileDialog::AnyFile,
                                                    QFileDialog::AcceptSave));
                      });
}

void ModalSeam::setInfoBoxBuilder(InfoBoxBuilder builder)
{
    currentInfoBoxBuilder() = builder;
}

int ModalSeam::infoBox(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent)
{
    if (InfoBoxBuilder builder = currentInfoBoxBuilder())
        return builder(title, text, settings, parent);
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    bool answered = false;
    const int code = exec(&box, QStringLiteral("info"), title, text, &answered);
    if (answered)
        return code;
    // the box's own results: 0 for OK, -1 when closed
    return code == QMessageBox::Ok ? 0 : -1;
}

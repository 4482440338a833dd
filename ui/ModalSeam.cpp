#include "ModalSeam.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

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
    return dlg ? dlg->exec() : -1;
}

namespace {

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
                      [&] { return QFileDialog::getExistingDirectory(parent, caption, dir, options); });
}

QString ModalSeam::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return choosePath("openFile", caption, dir, filter,
                      [&] { return QFileDialog::getOpenFileName(parent, caption, dir, filter); });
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
    return a.answered ? a.paths : QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString ModalSeam::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return choosePath("saveFile", caption, dir, filter,
                      [&] { return QFileDialog::getSaveFileName(parent, caption, dir, filter); });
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

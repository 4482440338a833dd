#include "ModalSeam.h"

#include <QDialog>
#include <QFileDialog>

namespace {

ModalSeam::Handler &currentHandler()
{
    static ModalSeam::Handler handler;
    return handler;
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

QString ModalSeam::existingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                     QFileDialog::Options options)
{
    Request req;
    req.kind = QStringLiteral("folder");
    req.title = caption;
    req.directory = dir;
    const Answer a = askHandler(req);
    if (a.answered)
        return a.path;
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

QString ModalSeam::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    Request req;
    req.kind = QStringLiteral("openFile");
    req.title = caption;
    req.directory = dir;
    req.filter = filter;
    const Answer a = askHandler(req);
    if (a.answered)
        return a.path;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString ModalSeam::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    Request req;
    req.kind = QStringLiteral("saveFile");
    req.title = caption;
    req.directory = dir;
    req.filter = filter;
    const Answer a = askHandler(req);
    if (a.answered)
        return a.path;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

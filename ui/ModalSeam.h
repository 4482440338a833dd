#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

class CAppSettings;

// The one place where the program runs a modal box or a file dialog.
//
// Every builder of a message, question or input box, and every file or folder
// chooser, goes through here. Normally that simply runs the dialog. A test (or an
// automated caller) installs a handler that answers instead: it may look at the
// dialog, fill in its fields or click its buttons, and returns the answer, so that
// no window ever waits for a person.
class ModalSeam
{
public:
    struct Request
    {
        QString kind;            // e.g. "info", "question", "password", "folder", "openFile", "openFiles", "saveFile"
        QString title;
        QString text;
        QDialog *dialog = nullptr; // the built dialog, when there is one
        QString directory;       // file and folder choosers: the starting folder
        QString filter;          // file choosers: the name filter
    };

    struct Answer
    {
        bool answered = false; // false: run the dialog for real
        int result = -1;       // what exec() would have returned
        QString path;          // file and folder choosers: the chosen path ("" = cancelled)
        QStringList paths;     // the several-files chooser: the chosen paths (none = cancelled)
    };

    using Handler = std::function<Answer(const Request &)>;

    // Installs a handler (an empty one restores normal behaviour). Returns the previous one.
    static Handler install(Handler handler);
    static bool active();

    // Runs dlg->exec(), unless the handler answers. *answered (when given) tells which of the
    // two happened, for callers that keep their own result apart from exec's.
    static int exec(QDialog *dlg, const QString &kind, const QString &title = QString(), const QString &text = QString(),
                    bool *answered = nullptr);

    // File and folder choosers (QFileDialog unless the handler answers).
    static QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                     QFileDialog::Options options = QFileDialog::ShowDirsOnly);
    static QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    // Several files at once (kind "openFiles"); the handler answers with Answer::paths.
    static QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter);
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);

    // The message box ("info": title, text and one OK button) for code that lies below the
    // boxes, such as the data layer. The boxes' library registers its showInfoBox here when it
    // is linked in; without it a plain message box stands in, so the message is never lost.
    // Either way the request reaches an installed handler with kind "info", title and text.
    using InfoBoxBuilder = int (*)(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent);
    static void setInfoBoxBuilder(InfoBoxBuilder builder);
    static int infoBox(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent);
};

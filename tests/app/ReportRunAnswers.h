#pragma once

#include "CPageSetupDlg.h"
#include "CPageSetupDlgWin.h"
#include "ModalSeam.h"
#include "UrlOpener.h"

#include <QDialog>
#include <QList>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QUrl>

#include <functional>

// Answers what a report run asks (the save chooser, the page set-up, the print dialog, the
// item choice, any box) and catches the addresses it opens, while it lives.
struct ReportRunAnswers
{
    QStringList kinds;
    QStringList titles;
    QStringList boxes;
    QString savePath;
    QString chooser;       // the save chooser's caption + "|" + filter
    QString chooserFolder; // and the folder it starts in
    int scope = -1;
    bool acceptSetup = true; // the page set-up and the print dialog
    std::function<void(CPageSetupDlg *)> onSetupForm; // runs first, on the form the user sees
    std::function<void(QPrinter *)> onSetup;
    std::function<void(QPrinter *)> onPrint;
    std::function<void()> onSave; // runs as the file is chosen
    QList<QUrl> opened;
    bool desktopTakesIt = true; // false: nothing on the system opens what is handed over
    ModalSeam::Handler previousSeam;
    UrlOpener::Handler previousUrls;

    ReportRunAnswers()
    {
        previousSeam = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            titles << r.title;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == "saveFile") {
                chooser = r.title + "|" + r.filter;
                chooserFolder = r.directory;
                a.path = savePath;
                if (onSave)
                    onSave();
            } else if (r.kind == "pageSetup") {
                auto *dialog = qobject_cast<CPageSetupDlgWin *>(r.dialog);
                if (dialog && onSetupForm)
                    onSetupForm(dialog->body);
                if (dialog && onSetup)
                    onSetup(dialog->body->printer);
                a.result = acceptSetup ? QDialog::Accepted : QDialog::Rejected;
            } else if (r.kind == "print") {
                auto *dialog = qobject_cast<QPrintDialog *>(r.dialog);
                if (dialog && onPrint)
                    onPrint(dialog->printer());
                a.result = acceptSetup ? QDialog::Accepted : QDialog::Rejected;
            } else if (r.kind == "printScope") {
                a.result = scope;
            } else {
                boxes << r.title + "|" + r.text;
            }
            return a;
        });
        previousUrls = UrlOpener::install([this](const QUrl &url) {
            opened << url;
            return desktopTakesIt;
        });
    }
    ~ReportRunAnswers()
    {
        ModalSeam::install(previousSeam);
        UrlOpener::install(previousUrls);
    }
    ReportRunAnswers(const ReportRunAnswers &) = delete;
    ReportRunAnswers &operator=(const ReportRunAnswers &) = delete;
};

#pragma once

#include <QString>

class CAppSettings;
class CDataFile;
class QWidget;

// The builders of the program's message and question boxes. Each builds a CInfoDlgWin, runs
// it through ModalSeam (so a test handler can answer it unseen), deletes it and returns the
// body's result: 0 first button, -1 second button or closed by the window's close button
// (askQuestion tells a close apart, below).
//
// Texts of showInfoBox, askQuestion, askCopyOrShortcut and askChoice are shown as plain text,
// so a file name or a value in them can never turn into markup. showUpdateAvailable and
// showRichMessage show HTML: their callers escape whatever outside text they put in it.
//
// Seam kinds: "info", "question", "backupFolder", "printScope", "copyOrShortcut",
// "updateAvailable", "richMessage", "choice".

int showInfoBox(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent);

// What askQuestion returns when its box was closed without either button (its close button, the
// window manager): the person has answered neither Yes nor No, so a caller whose No would
// throw work away treats it as "not now" and keeps everything as it is.
constexpr int questionDismissed = -3;

// Yes 0, No -1, closed without a button questionDismissed. With doNotAskAgain the box offers
// "Do not ask me again" and the bool receives its state whichever button was pressed; centre
// puts the box's bottom edge on the parent's middle line.
int askQuestion(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent,
                bool *doNotAskAgain = nullptr, bool centre = false);

// Asks for the backup folder; Yes (0) stores the line's text, unchecked, as the settings'
// backup folder.
int askBackupFolder(const QString &title, CAppSettings *settings, QWidget *parent);

// Selected 0, Visible -1, closed without a choice -2.
int askPrintItemsScope(CAppSettings *settings, QWidget *parent);

// Shortcut 0, Copy 1, Close or closed -1; 100 is added to 0 and 1 when "Do not ask me again"
// was ticked.
int askCopyOrShortcut(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent);

// Update Now 1, Manual Download 0, Close or closed -1; "What's New?" opens the page and
// leaves the box open.
int showUpdateAvailable(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent);

// First caption 0, second caption ("Ok" when empty) or closed -1; a picture file, when given
// and readable, is shown above the text.
int showRichMessage(const QString &title, const QString &text, const QString &firstCaption, CAppSettings *settings,
                    const QString &picturePath, QWidget *parent, const QString &secondCaption = QString());

// First caption 0, second caption ("Cancel" when empty) or closed -1.
int askChoice(const QString &title, const QString &text, const QString &firstCaption, CAppSettings *settings,
              QWidget *parent, const QString &secondCaption = QString());

// Questions whose "Do not ask me again" answer the open document keeps in its properties.
extern const QString askDeleteItemsKey;  // "askDeleteItemDB"
extern const QString askDeleteImagesKey; // "askDeleteImage"
// The value that skips the question and acts as on Yes; the empty text asks.
extern const QString skipAskValue;       // "skip_ask"

// askQuestion with the document's remembered answer: when the key holds "skip_ask" the box is
// not shown and the answer is 0. After Yes the key receives "skip_ask" when the box was ticked
// and the empty text otherwise (the document is then marked modified when the value changed);
// after No nothing changes. Without a document the question is asked and nothing is stored.
int askQuestionRemembered(CDataFile *document, const QString &key, const QString &title, const QString &text,
                          CAppSettings *settings, QWidget *parent);

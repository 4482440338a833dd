#pragma once

#include "TemplateImageFile.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class QToolButton;

// The "Create New" chooser's body: how a new collection begins (an on-line template, the
// standard structure, or a copy of an existing collection). Each button closes the chooser
// and hands over to the controller through a signal that runs the follow-up before it
// returns. Lives in CDBCreatorManagerWin.
class CDBCreatorManager : public QWidget
{
    Q_OBJECT
public:
    CDBCreatorManager(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CDataFile *doc;
    CAppSettings *settings;
    // The controller: the parent of the wrapper.
    QWidget *controller = nullptr;
    // True while the chooser waits; false only while one of its own actions closes it and
    // runs the follow-up, so that only the window's close button brings the manager back.
    bool reopenManagerOnClose = true;
    // The controller's template members (borrowed; set by the caller before the chooser runs).
    QByteArray *templateFileData = nullptr;
    QList<TemplateImageFile> *templateImages = nullptr;

    QToolButton *webButton;
    QToolButton *standardButton;
    QToolButton *existingButton;

signals:
    void loadTemplateRequested();
    // With true the collection is made from the template members.
    void newDocRequested(bool isTemlate);

public slots:
    // "Use existing DB as Template".
    void slotOpenTemplate();
    // "Browse On-line Templates".
    void OnLoadTemplate();
    // "Generate standard Template".
    void OnNewDoc();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWrapper();
    // Reads the collection file and the "*.jpg" files of its image folder into the template
    // members; false, with the members left empty, when the file is no readable collection.
    bool readTemplate(const QString &path);
};

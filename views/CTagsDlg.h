#pragma once

#include <QWidget>

class AweasomeTreeWidget;
class CAppSettings;
class CDataFile;
class QPushButton;

// The "Show items with Tags" body: one top-level item per Category, Fixed Category and Tags
// field, one child per value some record has, with its count. Ticking a strict part of a
// field's values restricts the views to items with one of them; "Done" writes that choice
// into the document, the window's close button leaves the document as it was.
class CTagsDlg : public QWidget
{
    Q_OBJECT
public:
    CTagsDlg(CDataFile *document, CAppSettings *settings, QWidget *parent);

    // The marker a choice stores for "no value", whatever the language shows.
    static const QString uncategorizedMarker; // "Uncategorized"

    void updateList();

    AweasomeTreeWidget *tree = nullptr;
    QPushButton *clearButton = nullptr;
    QPushButton *doneButton = nullptr;

public slots:
    void OnExit();
    void OnAll();
    void OnNone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDataFile *document = nullptr;    // not owned
    CAppSettings *settings = nullptr; // not owned
};

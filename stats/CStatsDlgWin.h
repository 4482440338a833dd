#pragma once

#include "EditorDialog.h"

#include <QStringList>

class CAppSettings;
class CDataFile;
class CStats;
class CStatsDlg;

// The Statistic Manager's window, fixed to the body's size. Enter and Return are dropped;
// Escape closes it as the window's close button does: with changes held (anything Ok would
// store differs from what the document holds) both ask "Save changes?", Yes keeping them as Ok
// does and No dropping them as Cancel does. It carries no dynamic property for the style sheets.
class CStatsDlgWin : public EditorDialog
{
    Q_OBJECT
public:
    // `stats` is the view whose settings are edited.
    CStatsDlgWin(CDataFile *document, CAppSettings *settings, CStats *stats, QWidget *parent);
    ~CStatsDlgWin() override;

    CStatsDlg *body = nullptr;

protected:
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_opened;
};

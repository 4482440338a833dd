/*
 * Sets up a database manager window for tests: settings, image store and document exist first,
 * because the window is built with pointers to the document and settings and is destroyed before
 * them.
 */
#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CEListWidget.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CStorage.h"

#include <memory>

// The database manager over an empty document, with the given recent documents.
struct ManagerFixture
{
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    CDataFile doc{&store, &settings};
    std::unique_ptr<COpenFileDlgWin> win;

    explicit ManagerFixture(const QStringList &recent)
    {
        // Filled in before the window is built, so its constructor already finds the recent
        // documents.
        settings.recentDocuments = recent;
        win = std::make_unique<COpenFileDlgWin>(&doc, &settings, nullptr);
    }
    COpenFileDlg *body() const { return win->body; }
    CEListWidget *list() const { return win->body->list(); }
};

#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"

#include <QDir>
#include <QTemporaryDir>

// A document with its own store, settings and folder, like the program's own; files are named "coll.znt"
// with their images in "coll/".
struct DocumentEnv
{
    QTemporaryDir dir;
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    CDataFile doc{&store, &settings};

    DocumentEnv()
    {
        store.imageSettings.setImagesPath(folder() + "coll/");
        QDir().mkpath(folder() + "coll/");
    }
    QString folder() const { return dir.path() + "/"; }
    QString filePath() const { return folder() + "coll.znt"; }
};

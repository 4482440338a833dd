#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"

#include <memory>

// An empty document with its own settings and image store, for widgets that are built for
// a document.
class DocumentFixture
{
public:
    DocumentFixture()
        : m_settings(std::make_unique<CAppSettings>())
        , m_storage(std::make_unique<CStorage>(nullptr, CStorage::sImageSettings()))
        , m_document(std::make_unique<CDataFile>(m_storage.get(), m_settings.get(), false))
    {
    }

    CDataFile *document() const { return m_document.get(); }

private:
    // Declared in the order they depend on each other, so they go in the reverse one.
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CStorage> m_storage;
    std::unique_ptr<CDataFile> m_document;
};

#pragma once

#include <QString>
#include <QStringList>

// Where a new collection goes and whether it can go there, worked out without a dialog.
// Each collection lives in a folder of its own: for the folder F and the file name N the
// collection folder is F + N + ".znt", the document F + N + ".znt/" + N + ".znt" and the
// image folder F + N + ".znt/" + N.
class NewCollectionCheck
{
public:
    enum Problem { None, BadFileName, BadCollectionName, AlreadyExists, NotWritable };

    // Checks the names and the place in this order and stops at the first problem. The
    // last check creates a file named like the collection folder and removes it at once,
    // so a folder that cannot be written to is found before anything is saved.
    NewCollectionCheck(const QString &folder, const QString &fileName, const QString &collectionName);

    Problem problem() const { return m_problem; }
    bool ok() const { return m_problem == None; }
    // Set only when ok().
    QString documentPath() const { return m_documentPath; }
    QString collectionFolder() const { return m_collectionFolder; } // ends in "/"

    // The untranslated message of a problem; the two lines of the longer ones are
    // separated by "\r\n" and translated one by one by the caller.
    static QStringList messageLines(Problem problem);

    // `folder` with "/" appended unless it ends in one; on this system only "/" separates
    // folders, a trailing "\" is part of a name.
    static QString asFolder(const QString &folder);
    // `base`, or `base` followed by the smallest number from 1 on, such that neither the
    // collection folder nor a file or folder of the bare name is in the way in `folder`.
    static QString proposeFileName(const QString &folder, const QString &base);

private:
    Problem m_problem = None;
    QString m_documentPath;
    QString m_collectionFolder;
};

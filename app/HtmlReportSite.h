#pragma once

#include "CDataFile.h"
#include "GridReportColumns.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class CStorage;
class QTableWidget;

// The HTML report site: an index page of the chosen grid rows, one page per item laid out with
// the preview's layout, and the pictures beside them, all inside the folder the user chose.
//
// The folder is the user's and may hold anything, links included: every file goes to a
// temporary name in its own folder and is renamed over its name, so a link found there is
// replaced and never followed, and nothing is written in a folder that resolves outside.

// Writes `text` as UTF-8 without a byte order mark to `path`, put in place whole by a rename
// (a link at `path` is replaced, not written through). False when it cannot be written; a file
// already there is then left as it was.
bool writeTextFile(const QString &path, const QString &text);

// The site's folders and the files one run writes into them.
//
// The chosen folder may also hold files of the user's under the site's names. The site keeps a
// record (kRecordName) of each file it wrote with a hash of its content, so that a later run
// tells its own files, which it replaces, from the user's: a page of the user's is replaced
// only after the caller allowed it (allowReplacing), a picture goes under another name, and a
// folder of the user's under a layout's name is kept.
class HtmlReportSite
{
public:
    static constexpr int kPictureBox = 80;
    static const QLatin1String kRecordName;

    explicit HtmlReportSite(const QString &target);
    // Brings the record up to date with what the site holds now.
    ~HtmlReportSite();
    HtmlReportSite(const HtmlReportSite &) = delete;
    HtmlReportSite &operator=(const HtmlReportSite &) = delete;

    // Creates the target (with its missing parents), "items" and "items/images", leaving those
    // already there. False when one cannot be made or does not resolve inside the target.
    bool makeFolders();

    // Of the given files (below the target), those that are there but are not the site's own:
    // the user's.
    QStringList foreignFiles(const QStringList &relativePaths) const;
    // Lets this run replace these files of the user's.
    void allowReplacing(const QStringList &relativePaths);

    // Writes `bytes` at `relativePath` (below the target); false when the file cannot be
    // written, its folder no longer lies inside the target, or a file of the user's is there
    // that this run may not replace.
    bool writeFile(const QString &relativePath, const QByteArray &bytes);
    bool writeText(const QString &relativePath, const QString &text);
    // `picture` fitted smoothly into 80 x 80, in `format` ("PNG", "JPG") at its default quality.
    // Answers the file name it was written under: its own, or where a file of the user's holds
    // that, the next name free or the site's own ("thumb3_0_1.jpg"); empty when not written.
    QString writePicture(const QString &relativePath, const QImage &picture, const char *format);

    // Copies the image file `source` into items/images and answers the name the page uses: its
    // own name when a copy is there (an identical file already there is reused); the next free
    // name when a different file holds it. The own name when nothing could be copied.
    QString copyImage(const QString &source);

    // Copies the layout template's resource folder `source` to items/`name`; `name` must be a
    // bare folder name. False when it is not, when a folder of the user's holds the name, or
    // the copy fails.
    bool copyTemplateFolder(const QString &source, const QString &name);

    // Removes every file this run wrote and every folder it made, when empty afterwards.
    // `meanwhile` (when set) runs after each file removed: the removal of a large site lets the
    // window's events through.
    void removeOutput(const std::function<void()> &meanwhile = {});

    // The first file or folder the system did not let this run write, and the system's words
    // for why; empty while there is none.
    QString failedPath() const { return m_failedPath; }
    QString failureReason() const { return m_failureReason; }
    bool failed() const { return !m_failedPath.isEmpty(); }

    QString path(const QString &relativePath) const;

private:
    enum RecordState { NoRecord, OwnRecord, ForeignRecord };

    bool insideTarget(const QString &folder) const;
    bool makeFolder(const QString &folder);
    // Whether the file is one the site wrote and nobody changed since.
    bool isOwn(const QString &relativePath) const;
    bool isOwnTree(const QString &relativePath) const;
    // Whether this run may write the file: nothing there, the site's own, or allowed.
    bool mayReplace(const QString &relativePath) const;
    void loadRecord();
    void saveRecord();
    void recordTree(const QString &relativePath);
    // Adds a file to the record on the disk at once, so that a run killed part way leaves
    // its files known as the site's. False when the record cannot be written.
    bool appendToRecord(const QString &relativePath, const QByteArray &hash);
    // Keeps the first failure; false.
    bool noteFailure(const QString &path, const QString &reason);

    QString m_target;
    QString m_canonicalTarget;
    QStringList m_written;      // in the order written, taken back in the other
    QSet<QString> m_writtenSet; // the same files, to tell at once one written again
    QStringList m_createdFolders;
    QStringList m_copiedTrees;
    QHash<QString, QByteArray> m_record; // relative path -> hash of the content written
    QSet<QByteArray> m_recordedLines;    // every "hash path" line the record was read with
    RecordState m_recordState = NoRecord;
    bool m_recordChanged = false;
    bool m_recordMade = false; // this run began the record
    QString m_failedPath;
    QString m_failureReason;
    QSet<QString> m_allowed;
};

// The index page's text, built row by row.
class HtmlReportIndex
{
public:
    static const QLatin1String kNoImageName;

    HtmlReportIndex(const QTableWidget *grid, const CDataFile *document, CStorage *storage, HtmlReportSite *site);

    // The head and the header row; writes the no-image picture.
    void writeHead(const QImage &noImage);
    void writeRow(int row);
    void writeEnd();
    const QString &text() const { return m_text; }

    // A grid text for the index: escaped, a black star as the white one's reference, nothing
    // as a non-breaking space.
    static QString cellText(const QString &text);

private:
    QString pictures(int row);

    const QTableWidget *m_grid;
    const CDataFile *m_document;
    CStorage *m_storage;
    HtmlReportSite *m_site;
    GridReportColumns m_columns;
    QString m_text;
    QString m_noImageName; // the no-image picture's name in the pictures' folder
};

// The item pages: the preview's compiled page with its value markers filled for one record.
class HtmlReportPages
{
public:
    // `page` is the compiled page; images of Image List values are copied through `site`
    // (null: only named).
    HtmlReportPages(CDataFile *document, HtmlReportSite *site, const QString &page);

    // Makes the page refer to the layout template's resources inside the site: copies the
    // template's folder `templateName` (".html" removed) from `templateFolder` to items/ and
    // removes the folder's file URL prefix from the page. Nothing for the built-in layout or a
    // name that is not a bare name inside `templateFolder`.
    void useTemplateFolder(const QString &templateName, const QString &templateFolder);

    QString page(CDataFile::slinedata *record);
    const QString &templateText() const { return m_page; }

    // A Text value: its markup made harmless, then its addresses turned into links (a file
    // link shows "[" + file name + "]"), line feeds into "<br />".
    static QString textWithLinks(const QString &stored);
    // At most this many rating stars.
    static constexpr int kMaxStars = 100;

private:
    // The value of a marker part; `keep` false when the part leaves the page.
    QString markerValue(CDataFile::slinedata *record, const QString &part, bool *keep);
    QString imageListValue(CDataFile::slinedata *record, int field, const QStringList &parameters);

    CDataFile *m_document;
    HtmlReportSite *m_site;
    QString m_page;
};

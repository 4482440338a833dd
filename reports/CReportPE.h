#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QSizeF>
#include <QString>

class CAppSettings;
class CDataFile;
class CDrawMode;
class CREPage;
class CREPageItem;
class CStyle;
class QDataStream;

// The owner of a report or card template in memory: its title and file name, the editor's
// grid settings, the page groups with their pages and the reusable blocks. Reads and writes
// the template file. It is a scroll area because the template editor shows the current page
// in it; printing and card rendering build one that is never shown.
class CReportPE : public QAbstractScrollArea
{
    Q_OBJECT

public:
    CReportPE(CDataFile *doc, CAppSettings *settings, QWidget *parent = nullptr);
    ~CReportPE() override;

    // Deletes every page, group and block; no page is current afterwards.
    void clearReport();
    // Replaces the template by an untitled one with one empty A4 page, which becomes current.
    void newReport();
    // Reads a template file. 0 on success; -1 when the stream holds no template (another
    // kind of file, a newer version, or one damaged or cut short), which leaves a new report.
    // Either way a page is current afterwards.
    int load(QDataStream &stream);
    // Writes the template. -1 when there is no page to write (nothing is written) or the
    // stream could not take the bytes; 0 otherwise.
    int save(QDataStream &stream);

    // A new page of `size` named `name` at the end of the first group (made when missing).
    CREPage *addPage(QSizeF size, QString name);
    // A new block of `size` named `name` at the end of `blocks`.
    CREPage *addBlock(QSizeF size, QString name);

    // The text that block references carry as their key to name `block`: a decimal number
    // unique among the blocks of this report. A loaded block has its 1-based position in the
    // file; a block made later takes the next number of a counter that continues after them.
    QString blockIdentity(CREPage *block);

    CDataFile *doc;
    CAppSettings *settings;
    QString title;
    QString fileName;
    CStyle *style;        // owned
    CDrawMode *drawMode;  // owned
    int showGrid = 1;     // 0 or 1
    int snapToGrid = 1;   // only 1 snaps
    double gridStepX = 10.0; // page units
    double gridStepY = 10.0;
    double zoom = 0.75;   // viewport pixels per page unit
    CREPage *currentPage = nullptr;   // one of the pages or blocks below
    QList<QList<CREPage *>> pageGroups; // owned
    QList<CREPage *> blocks;            // owned

public slots:
    void OnZoomNormal();

private:
    // Reads everything after the magic; false when the stream turns out damaged.
    bool readReport(QDataStream &stream, int version);
    // Points block references on pages at their blocks, then makes the pages' previews.
    void resolveBlockReferences();
    // The content items of the frames on pages (not in blocks) that are block references.
    QList<CREPageItem *> pageBlockReferences() const;

    // The last number blockIdentity gave.
    int lastBlockIdentity = 0;
};

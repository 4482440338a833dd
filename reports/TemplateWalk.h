#pragma once

#include <QList>

#include <functional>

class CREPage;
class CReportPE;

// Whether drawing the page (or block) uses up a record: it shows a field value, an Image List
// picture or a barcode. Labels, Icon fields and block references do not count.
bool pageConsumesRecord(const CREPage *page);

// How the walk treats block references whose block uses records.
enum class BlockBinding {
    // Printing: each takes the next record, in ascending order; once the records have run out
    // the rest are bound to the first record and switched off.
    Bind,
    // Cards and card images: collected in order but given no record, so nothing is drawn for them.
    Collect
};

// The page walk shared by printing, the card view and card images: decides which template page
// is output for which record. Every page of every group is visited in order; before its repeats
// `preparePage` (when given) runs on it, then each repeat binds the page to the next record and
// its page number, binds its block references and calls `output`. A printed page whose block
// references use records leaves its own record to the first of them. A page repeats up to its
// repeat count (0 for no practical limit) and stops as soon as a repeat used no record; the
// walk ends once every record has been used, so pages after that point are not output. No
// records, no output.
void walkTemplatePages(CReportPE *report, const QList<int> &records, BlockBinding blocks,
                       const std::function<void(CREPage *page)> &output,
                       const std::function<void(CREPage *page)> &preparePage = {});

// The same walk for a print run, whose output step also learns how many records are used so
// far, this instance's included, and returns false to end the walk after this instance (the
// run was stopped: what is under way is still output, nothing follows).
void walkTemplatePages(CReportPE *report, const QList<int> &records, BlockBinding blocks,
                       const std::function<bool(CREPage *page, int recordsUsed)> &output);

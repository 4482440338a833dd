#pragma once

#include "CDataFile.h"

#include <QList>

#include <functional>

class CProgressDialog;

// Puts an edited structure (the form editor's working field definitions and form pages) in
// place of a document's, and brings every record and the template record in line with it.
//
// Fields are matched by key: a definition whose key the document has is the same field and
// keeps its values (converted when its type changed), a new key is a new field, and a
// document field whose key the edited list lacks goes with its values. The new order is the
// kept fields in their old order, then the new ones in the edited list's order.
//
// The new slots of every record are made ready beside the records first; with a progress
// window, events are let through meanwhile (its bar moves), and what runs then sees the
// collection as it was, whole: no record's slots differ from the definitions. Should anything
// at a turn change the collection's items or definitions, what was made ready is given up and
// made again from the collection as it then is, without a turn. Then every record's slots and
// the definitions change in one run, with nothing in between, and the old nodes no slot keeps
// are freed, again letting events through, once no record holds them. Saved filters and the
// title field follow their fields to their new places. The keys of the fields that go are
// added to the document's list of removed field keys (removedFieldKeys).
void applyStructure(CDataFile &document, const QList<CDataFile::sheaderdata> &header,
                    const QList<CDataFile::sForm> &pages, CProgressDialog *progress = nullptr);

// The moments of an apply with a progress window at which a test acts through a hook: half the
// records' new slots made ready, and half the old nodes freed. Installing a hook (an empty one
// removes it) returns the previous one.
enum class StructureStep { HalfReady, HalfFreed };
using StructureStepHook = std::function<void(StructureStep step)>;
StructureStepHook setStructureStepHook(StructureStepHook hook);

// A new node of type newType (key `key`) holding the value of `old`, a node of type oldType
// (null reads as no value), carried over through a text and a number. Numbers are read in
// the C locale; dates go through "dd.MM.yyyy" and times through "HH:mm". Numbers become
// text in their shortest exact form, and a number too large for an Integer is clamped.
// keepSearchCopy: a String or Text value hands on its own search copy (the document folds
// look-alike letters) instead of the plain text. Null for a type that has no node.
CDataFile::sfielddata *convertedFieldNode(const CDataFile::sfielddata *old, int oldType, int newType,
                                          const QString &key, bool keepSearchCopy);

// The document property that lists, one a line, the keys of the fields removed from the
// collection. Report and card templates, preview layouts, formulas and the like keep the key of
// a field they show; a new field given such a key would silently show up in all of them, so
// new keys are made around these. A plain property: files without it read as before, and
// versions that do not know it keep it as it is.
extern const QString kRemovedFieldKeysProperty;

// The keys of kRemovedFieldKeysProperty, in the order they were removed.
QStringList removedFieldKeys(const CDataFile &document);

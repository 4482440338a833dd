#pragma once

#include <QStringList>

// The value lists that the built-in collection structures offer in their Category fields.
// Several structures share the same lists, so they live here once; a structure that needs
// a different choice (its own statuses, its own range of years) builds that list itself.
namespace PresetValueLists {

// Country names, unique and in alphabetical order.
QStringList countries();
// The years first..last in ascending order, as decimal text; empty when last < first.
QStringList years(int first, int last);
QStringList stampStatuses();
QStringList stampCatalogues();
QStringList stampMaterials();
QStringList stampShapes();
QStringList watermarkStates();
QStringList stampThemes();
QStringList stampConditions();
QStringList colours();

} // namespace PresetValueLists

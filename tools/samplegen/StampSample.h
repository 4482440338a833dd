#pragma once

#include <QString>

// The sample collection's own names: its folder is <name>.znt, holding <name>.znt and <name>/.
constexpr const char *kStampSampleName = "Stamps";
constexpr int kStampSampleItems = 300;

// Writes the sample stamp collection into `outFolder`/Stamps.znt/ (the collection file and
// its image folder), through the program's own structure builder, record setters, image
// store and writer. `programImages` is the program's image folder (form icons). The folder
// must not hold an earlier sample: image ids follow the files already there. Every run
// gives the same bytes. False with `error` set when anything could not be written.
bool writeStampSample(const QString &programImages, const QString &outFolder, QString *error);

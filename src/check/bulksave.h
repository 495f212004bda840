#pragma once
// Save Selected of New Engines from Addresses: many definitions saved as Save Engine saves
// one, with one write of the catalogue for them all.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "engines/enginefile.h"

struct NewEngine {
    EngineDefinition engine;
    bool replace = false; // the user agreed to replace the engine of that name
};

struct BulkSave {
    QList<QByteArray> saved;                       // in the order given
    QList<std::pair<QByteArray, QString>> refused; // the name and why
};

// Writes each definition file below `baseDir`, then enters the new names in the catalogue in
// one write. Refused: a name that is not valid, one given twice (the later one), and the name
// of an engine that exists (in the catalogue or as a file, in any letter case) unless it is
// to be replaced. When the catalogue cannot be read or written, no engine counts as saved.
BulkSave saveNewEngines(const QString& baseDir, const QList<NewEngine>& engines);

// "3 engines saved.", then one line per refused engine: "NAME: why".
QString bulkSaveReport(const BulkSave& result);

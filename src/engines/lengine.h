#pragma once
// Load Engine and Delete Engine: a saved engine read back whole, or removed.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "engines/enginefile.h"

// The named engine's definition, read and checked whole; or the message when the name is
// refused or the file holds a count that is not a number.
struct EngineLoad {
    std::optional<EngineDefinition> engine;
    QString error;
};
EngineLoad loadEngine(const QString& baseDir, const QByteArray& name);

// Deletes the engine's file, then removes the name from the catalogue (its last entry);
// when the catalogue cannot be written the file is put back, so a failed delete changes
// nothing. `catalogue` holds the entries left once the catalogue was written; `error` the
// message of a step that failed.
struct EngineDelete {
    std::optional<QList<QByteArray>> catalogue;
    QString error;
};
EngineDelete deleteEngine(const QString& baseDir, const QByteArray& name);

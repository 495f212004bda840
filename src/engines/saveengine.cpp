#include "engines/saveengine.h"

#include <QDir>

#include "engines/catalogue.h"
#include "engines/enginefile.h"
#include "files/listfile.h"

std::optional<QString> saveEngine(const QString& baseDir, const EngineDefinition& engine) {
    if (!isValidEngineName(engine.name)) return invalidEngineNameMessage(engine.name);

    CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) return catalogue.error;
    // Exact comparison: letter case and blanks count.
    if (!engine.name.isEmpty() && !catalogue.entries.contains(engine.name))
        catalogue.entries.append(engine.name);

    // Only the data directory itself: a missing base directory makes the writes fail.
    QDir(baseDir).mkdir(QStringLiteral("data"));

    // The file first: a save that fails or is cut short must never leave the catalogue
    // naming an engine that has no file.
    if (std::optional<QString> failure =
            writeEngineDefinition(definitionPath(baseDir, engine.name), engine))
        return failure;
    return writeListFile(cataloguePath(baseDir), catalogue.entries);
}

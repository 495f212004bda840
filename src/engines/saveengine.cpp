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
    const bool listed = !engine.name.isEmpty() && catalogue.entries.contains(engine.name);
    if (!listed && !engine.name.isEmpty()) catalogue.entries.append(engine.name);

    // Only the data directory itself: a missing base directory makes the writes fail.
    QDir(baseDir).mkdir(QStringLiteral("data"));

    // The file first: a save that fails or is cut short must never leave the catalogue
    // naming an engine that has no file.
    if (std::optional<QString> failure =
            writeEngineDefinition(definitionPath(baseDir, engine.name), engine))
        return failure;
    // A catalogue that already names the engine stays as it is: writing the same list
    // again would only cost a synced write.
    if (listed) return std::nullopt;
    return writeListFile(cataloguePath(baseDir), catalogue.entries);
}

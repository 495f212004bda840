#include "engines/lengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engines/catalogue.h"
#include "files/listfile.h"

EngineLoad loadEngine(const QString& baseDir, const QByteArray& name) {
    if (!isValidEngineName(name)) return {std::nullopt, invalidEngineNameMessage(name)};
    EngineDefinition engine;
    if (std::optional<QString> failure =
            readEngineDefinition(definitionPath(baseDir, name), engine))
        return {std::nullopt, *failure};
    return {std::move(engine), {}};
}

EngineDelete deleteEngine(const QString& baseDir, const QByteArray& name) {
    if (!isValidEngineName(name)) return {std::nullopt, invalidEngineNameMessage(name)};
    CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) return {std::nullopt, catalogue.error};
    QList<QByteArray>& entries = catalogue.entries;
    if (const qsizetype last = entries.lastIndexOf(name); last >= 0) entries.removeAt(last);
    if (std::optional<QString> failure = writeListFile(cataloguePath(baseDir), entries))
        return {std::nullopt, *failure};

    const QString path = definitionPath(baseDir, name);
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.remove())
            return {entries, QStringLiteral("Cannot delete file %1: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString())};
    }
    return {entries, {}};
}

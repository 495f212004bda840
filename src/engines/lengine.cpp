/*
 * Checks an engine name before building a path from it, then reads its definition or removes it,
 * giving back either a result or a message. A delete touches two files that cannot change in one
 * step: the definition is renamed, the catalogue rewritten, and only then is the renamed file
 * removed.
 */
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

namespace {

QString cannotDelete(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot delete file %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

EngineDelete deleteEngine(const QString& baseDir, const QByteArray& name) {
    if (!isValidEngineName(name)) return {std::nullopt, invalidEngineNameMessage(name)};
    CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) return {std::nullopt, catalogue.error};
    QList<QByteArray>& entries = catalogue.entries;
    if (const qsizetype last = entries.lastIndexOf(name); last >= 0) entries.removeAt(last);

    // The file goes first, set aside under a name of its own until the catalogue is written,
    // so that it can be put back when the catalogue cannot.
    const QString path = definitionPath(baseDir, name);
    const QFileInfo info(path);
    QString setAside;
    // exists() follows links and is false for one whose target is gone; isSymLink() still finds
    // it.
    if (info.exists() || info.isSymLink()) {
        QFile file(path);
        // isFile() follows links too, so directories and links without a target come here.
        // remove() refuses a directory, which ends the delete before the catalogue is written.
        if (!info.isFile()) {
            if (!file.remove()) return {std::nullopt, cannotDelete(path, file.errorString())};
        } else {
            // rename() does not overwrite, so names already taken are passed over: .deleting, then
            // .deleting1, .deleting2.
            for (int i = 0; setAside.isEmpty() || QFileInfo::exists(setAside); ++i)
                setAside =
                    path + QStringLiteral(".deleting") + (i ? QString::number(i) : QString());
            if (!file.rename(setAside))
                return {std::nullopt, cannotDelete(path, file.errorString())};
        }
    }
    if (std::optional<QString> failure = writeListFile(cataloguePath(baseDir), entries)) {
        if (!setAside.isEmpty()) QFile::rename(setAside, path);
        return {std::nullopt, *failure};
    }
    if (!setAside.isEmpty()) QFile::remove(setAside);
    return {entries, {}};
}

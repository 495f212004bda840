/*
 * Turns a folder argument and an engine name into a value or a ready error text, testing the file
 * system step by step so that each failure gets its own message.
 */
#include "cli/workspace.h"

#include <QDir>
#include <QFileInfo>

#include "engines/lengine.h"
#include "files/cp1252.h"

namespace Cli {

Workspace openWorkspace(const QString& given) {
    const QString path = given.isEmpty() ? QDir::currentPath() : given;
    const QFileInfo folder(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!folder.exists()) return {{}, QStringLiteral("the workspace %1 does not exist").arg(shown)};
    if (!folder.isDir()) return {{}, QStringLiteral("the workspace %1 is not a folder").arg(shown)};
    // On Unix, listing a folder takes read permission and reaching the files in it takes execute
    // permission, so both are asked for.
    if (!folder.isReadable() || !folder.isExecutable())
        return {{}, QStringLiteral("the workspace %1 cannot be read").arg(shown)};
    return {folder.absoluteFilePath(), {}};
}

NamedEngine readNamedEngine(const QString& baseDir, const QByteArray& name) {
    // Checked before the name becomes part of a path, so a name such as "../x" never reaches the
    // file system.
    if (!isValidEngineName(name)) return {std::nullopt, invalidEngineNameMessage(name), true};
    const QString path = definitionPath(baseDir, name);
    const QFileInfo file(path);
    if (!file.exists())
        return {std::nullopt,
                QStringLiteral("There is no engine named '%1' in %2")
                    .arg(fromCp1252(name), QDir::toNativeSeparators(baseDir)),
                true};
    // Something does hold the name here, a folder perhaps, so `missing` stays false.
    if (!file.isFile() || !file.isReadable())
        return {std::nullopt, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path)};
    EngineLoad loaded = loadEngine(baseDir, name);
    return {std::move(loaded.engine), loaded.error};
}

} // namespace Cli

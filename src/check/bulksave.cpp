/*
 * Saves a batch of definitions and enters their names in the catalogue with a single write at the
 * end. Each engine passes the name checks, then has its file written, and ends up in either saved
 * or refused; names the catalogue lacks are collected on the way. Because the catalogue comes
 * last, its failure turns engines already counted as saved into refused ones.
 */
#include "check/bulksave.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "engines/catalogue.h"
#include "files/cp1252.h"
#include "files/listfile.h"

BulkSave saveNewEngines(const QString& baseDir, const QList<NewEngine>& engines) {
    BulkSave result;
    CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) {
        for (const NewEngine& e : engines)
            result.refused.append({e.engine.name, catalogue.error});
        return result;
    }
    QSet<QByteArray> existing; // lower case: the definitions are shared with Windows
    for (const QByteArray& name : catalogue.entries)
        existing.insert(name.toLower());
    // Names met in this batch. They are checked apart from the existing ones because agreeing to
    // replace an engine does not allow two of the batch to share a name.
    QSet<QByteArray> given;
    QList<QByteArray> added;
    // Only the data directory itself: a missing base directory makes the writes fail.
    QDir(baseDir).mkdir(QStringLiteral("data"));
    for (const NewEngine& e : engines) {
        const QByteArray& name = e.engine.name;
        const QByteArray lower = name.toLower();
        QString refusal;
        // The name is checked first, before a path is built from it.
        if (!isValidEngineName(name) || name.isEmpty())
            refusal = invalidEngineNameMessage(name);
        else if (given.contains(lower))
            refusal = QStringLiteral("Another selected engine has this name.");
        else if (!e.replace &&
                 (existing.contains(lower) || QFileInfo::exists(definitionPath(baseDir, name))))
            refusal = QStringLiteral("An engine of this name exists.");
        if (refusal.isEmpty()) {
            // Entered before the write, so a later engine of the same name is refused even when
            // this write fails.
            given.insert(lower);
            // The file first: the catalogue never names an engine that has no file.
            if (std::optional<QString> failure =
                    writeEngineDefinition(definitionPath(baseDir, name), e.engine))
                refusal = *failure;
        }
        if (!refusal.isEmpty()) {
            result.refused.append({name, refusal});
            continue;
        }
        result.saved.append(name);
        // Exact comparison, as Save Engine enters a name.
        if (!catalogue.entries.contains(name) && !added.contains(name)) added.append(name);
    }
    // When the saved engines were all in the catalogue already, it is left untouched.
    if (added.isEmpty()) return result;
    catalogue.entries.append(added);
    if (std::optional<QString> failure = writeListFile(cataloguePath(baseDir), catalogue.entries)) {
        // The definition files written above stay on disk, though their engines are now reported
        // as refused.
        for (const QByteArray& name : std::as_const(result.saved))
            result.refused.append({name, *failure});
        result.saved.clear();
    }
    return result;
}

QString bulkSaveReport(const BulkSave& result) {
    QString text = result.saved.size() == 1
                       ? QStringLiteral("1 engine saved.")
                       : QStringLiteral("%1 engines saved.").arg(result.saved.size());
    for (const auto& [name, why] : result.refused)
        text += u'\n' + fromCp1252(name) + QStringLiteral(": ") + why;
    return text;
}

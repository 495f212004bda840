#include "engines/catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "engines/enginefile.h"
#include "files/listfile.h"

CatalogueRead readCatalogue(const QString& baseDir) {
    const QString path = cataloguePath(baseDir);
    // A directory in the catalogue's place is no catalogue; a write reports it.
    if (!QFileInfo(path).isFile()) return {};
    std::optional<QList<QByteArray>> entries = readListFile(path);
    if (!entries) return {{}, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path)};
    return {std::move(*entries), {}};
}

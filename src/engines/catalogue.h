#pragma once
// The engine catalogue: the list of saved engines' names, in the order they were saved.

#include <QByteArray>
#include <QList>
#include <QString>

// The catalogue's entries, or none when there is no catalogue. A catalogue that is there
// but cannot be read sets `error` ("Cannot open file PATH"): writing on without it would
// lose every other engine's name.
struct CatalogueRead {
    QList<QByteArray> entries;
    QString error;
};
CatalogueRead readCatalogue(const QString& baseDir);

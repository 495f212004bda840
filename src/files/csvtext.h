#pragma once
// Tables written as CSV text for other programs to read: every field quoted, UTF-8, CRLF.

#include <QByteArray>
#include <QList>
#include <QStringList>

// One line per row. Each field is put in double quotes, a quote inside doubled, so that
// commas, quotes and line breaks in a field stay inside it.
QByteArray csvText(const QList<QStringList>& rows);

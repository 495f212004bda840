#pragma once
// Tables written as CSV text for other programs to read: every field quoted, UTF-8 with a
// byte-order mark, CRLF.

#include <QByteArray>
#include <QList>
#include <QStringList>

// One line per row, after a UTF-8 byte-order mark: without it, spreadsheets read the text as
// their local 8-bit charset. Each field is put in double quotes, a quote inside doubled, so
// that commas, quotes and line breaks in a field stay inside it. A field that a spreadsheet
// would run as a formula (one starting with "=", "+", "-", "@", a tab or a carriage return)
// gets a leading apostrophe, which makes it plain text there: engine names come from
// definition files that people share.
QByteArray csvText(const QList<QStringList>& rows);

#pragma once
// A CSV reader as spreadsheets read a file: a UTF-8 byte-order mark names the charset, fields
// split at commas, a quoted field may hold commas, line breaks and doubled quotes. Written
// apart from the program's writer, by the usual rules, so a test can read back what it wrote.

#include <QByteArray>
#include <QList>
#include <QStringList>

struct CsvRead {
    bool utf8Mark = false;
    QList<QStringList> rows;
    bool wellFormed = true; // false: a quote left open, or text after a closing quote
};

inline CsvRead readCsv(const QByteArray& bytes) {
    CsvRead read;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) {
        read.utf8Mark = true;
        data.remove(0, 3);
    }
    const QString text = QString::fromUtf8(data);
    QStringList row;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool afterQuote = false; // a quoted field just closed
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
                afterQuote = true;
            }
        } else if (c == u',') {
            row.append(field);
            field.clear();
            afterQuote = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row.append(field);
            read.rows.append(row);
            row.clear();
            field.clear();
            afterQuote = false;
            ++i;
        } else if (c == u'"' && field.isEmpty() && !afterQuote) {
            quoted = true;
        } else {
            if (afterQuote) read.wellFormed = false;
            field += c;
        }
    }
    if (quoted) read.wellFormed = false;
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        read.rows.append(row);
    }
    return read;
}

// The text a spreadsheet shows for a field: a leading apostrophe only marks it as text.
inline QString shownText(const QString& field) {
    return field.startsWith(u'\'') ? field.mid(1) : field;
}

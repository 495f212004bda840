/*
 * Builds the whole table as one QString and encodes it once at the end, when the leading U+FEFF
 * becomes the bytes EF BB BF.
 */
#include "files/csvtext.h"

namespace {

bool startsFormula(const QString& field) {
    if (field.isEmpty()) return false;
    switch (field.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray csvText(const QList<QStringList>& rows) {
    QString text(QChar(0xFEFF));
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i) text += u',';
            text += u'"';
            // The apostrophe goes inside the quotes, as part of the field: =1+1 comes out as
            // "'=1+1".
            if (startsFormula(row[i])) text += u'\'';
            text += QString(row[i]).replace(u'"', QStringLiteral("\"\""));
            text += u'"';
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

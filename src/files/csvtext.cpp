#include "files/csvtext.h"

QByteArray csvText(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i) text += u',';
            text += u'"';
            text += QString(row[i]).replace(u'"', QStringLiteral("\"\""));
            text += u'"';
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

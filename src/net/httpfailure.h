#pragma once
// Why a request failed, as a value: the code users of the program know, the reply's status
// when the engine answered with one outside 200 to 299, and the text.

#include <QString>

struct HttpFailure {
    int code = 0;   // 151 for a status outside 200 to 299, else a Windows socket or internet code
    int status = 0; // the reply's status with code 151; 0 when the failure is not a status
    QString reason; // the reason phrase with a status, else what went wrong

    // "CODE: TEXT", as the error box shows it: "151: 302 Found", "10061: Connection refused".
    QString message() const {
        QString text = QString::number(code) + QStringLiteral(": ");
        if (status > 0) {
            text += QString::number(status);
            if (!reason.isEmpty()) text += u' ' + reason;
            return text;
        }
        return text + reason;
    }
};

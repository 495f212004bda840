#pragma once
// The one table from libcurl's result codes to the failures users of the program know.

#include <QByteArray>
#include <QString>

#include "net/httpfailure.h"

// What is known of a transfer that curl ended with an error.
struct CurlEnd {
    int result = 0;   // curl's CURLcode
    long osError = 0; // the system's errno, when a socket call failed
    QString curlText; // curl's own explanation
    bool replyBegun = false;
    bool followsRedirects = false;
    int lastStatus = 0;  // of the last reply whose head came
    QByteArray location; // that reply's Location header
};

HttpFailure failureFor(const CurlEnd& end);

#pragma once
// The submission of one test: the engine's fields filled from the test-site record.

#include <QByteArray>
#include <QList>
#include <QString>

#include "sites/testsite.h"

struct FormField {
    QByteArray name;
    QByteArray value;
    bool operator==(const FormField&) const = default;
};

struct Submission {
    bool submit = false;     // false: the record has no site address, nothing to send
    QByteArray query;        // "name=value&" pairs, verbatim, as the engine file describes
    QList<FormField> fields; // the same pairs, for encoding into the request
    QString error;           // not empty: the build failed with this message
};

// Builds the submission from the engine definition file and the record, writing the
// placeholder texts into the record's empty fields. The file is read once.
Submission BuildSubmissionQuery(const QString& definitionPath, Tform1& record);

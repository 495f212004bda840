#pragma once
// Form encoding (application/x-www-form-urlencoded) of the submission's fields.

#include <QByteArray>
#include <QList>

#include "testrun/submission.h"

// Letters, digits and "*-._" stay, a blank becomes "+", every other byte "%XX".
QByteArray formEncode(const QByteArray& bytes);

// "name=value" pairs joined by "&", each name and value encoded.
QByteArray formEncode(const QList<FormField>& fields);

// The same, with each name and value first turned from Windows-1252 into the form's
// charset, as a browser sends a form in its page's charset. An empty or unknown charset
// keeps Windows-1252.
QByteArray formEncode(const QList<FormField>& fields, const QByteArray& charset);

#pragma once
// Form encoding (application/x-www-form-urlencoded) of the submission's fields.

#include <QByteArray>
#include <QList>

#include "testrun/submission.h"

// Letters, digits and "*-._" stay, a blank becomes "+", every other byte "%XX".
QByteArray formEncode(const QByteArray& bytes);

// "name=value" pairs joined by "&", each name and value encoded.
QByteArray formEncode(const QList<FormField>& fields);

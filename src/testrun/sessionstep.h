#pragma once
// A test that opens the add page first: which of the page's forms the submission goes to,
// and the values it gives the fields fetched fresh.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "forms/pagereader.h"
#include "testrun/submission.h"

// The form whose action is `action` (its query and fragment aside), else the page's best
// form; -1 when the page has no form.
int formForAction(const PageReading& reading, const QUrl& action);

// Puts the form's current values of the `fresh` fields in place of the submission's own,
// adding those the submission lacks. Returns the fresh fields the form does not have.
QStringList takeFreshValues(QList<FormField>& fields, const PageForm& form,
                            const QList<QByteArray>& fresh);

#pragma once
// Check All Engines' judgement of one engine: does its add page still carry a form that fits
// the definition? A plain comparison of the definition with the page as read.

#include <QString>
#include <QStringList>
#include <QUrl>

#include "engines/enginefile.h"
#include "forms/pagereader.h"

enum class CheckVerdict {
    Ok,          // the form is there with the stored action, method and field names
    Changed,     // the page's form differs from the definition; the details say how
    Unreachable, // the add page could not be read
    NoAddPage,   // the definition names no add page
    Unreadable,  // the definition itself could not be read
};

// "OK", "Changed", "Unreachable", "No add page", "Cannot read".
QString verdictText(CheckVerdict verdict);

struct FormCheck {
    CheckVerdict verdict = CheckVerdict::Ok;
    QStringList details; // one sentence per difference, such as "Method: POST → GET"
    int form = -1;       // the page's form compared with, or -1 when the page has none
};

// The definition's add page, or an empty address when it names none (an empty box or the
// bare "http://" a new engine starts with).
QUrl addPageOf(const EngineDefinition& engine);

// Compares the definition with the page: the form whose action is the definition's (a submit
// button's formaction counts), else the form the reader picked as the one that adds sites,
// else the form holding most of the definition's fields. Changed when the action or method
// differs, a translated or extra field is missing, the form requires a field the definition
// does not send, or the form carries a CAPTCHA.
FormCheck compareWithPage(const EngineDefinition& engine, const PageReading& reading,
                          const QUrl& pageAddress);

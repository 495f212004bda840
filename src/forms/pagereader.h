#pragma once
// Read Form's whole reading of an add page: its charset, its forms, and which one adds sites.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "forms/formproposal.h"
#include "forms/pageforms.h"
#include "forms/review.h"

struct FormScore {
    int matchedFields = 0; // standard fields the form's controls map to
    double score = 0;      // 0 for a lone search box or a login form
};

struct PageReading {
    QString encoding;        // the charset the page was read in
    QList<PageForm> forms;   // every form of the page, in tree order
    QList<FormScore> scores; // one per form
    int chosen = -1;         // the form that adds sites, or -1 when none looks like one
    bool close = false;      // another form scored nearly as well: let the user pick
    QString refusal;         // why the page was not read (nested too deeply); empty when read
    // The proposal for the form the review opens with (the chosen one, else the first), made
    // where the page is read: a form of 100,000 options takes a while to match.
    std::optional<FormProposal> firstProposal;
    // That form's review lists, when the reading was made for a review.
    std::optional<ReviewLists> firstLists;
};

// Decodes the page, finds its forms and picks the one with the most standard fields. A page
// nested deeper than any real page is refused before it is parsed.
PageReading readPage(const QByteArray& body, const QByteArray& contentType, const QUrl& finalUrl);

// The form the review opens with: the chosen one, else the first; -1 when there is none.
int firstFormShown(const PageReading& reading);

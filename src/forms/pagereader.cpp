/*
 * Turns the bytes of an add page into a PageReading. The bytes become UTF-8, are checked for
 * nesting depth before any parsing, and are then read into forms, each scored by the standard
 * fields its controls match. The scores decide which form is chosen and whether another came close
 * enough to let the user pick.
 */
#include "forms/pagereader.h"

#include "forms/pagedecode.h"
#include "forms/pagedepth.h"

namespace {

// A form whose only things to type are a user name or e-mail and a password.
bool isLoginForm(const PageForm& form, const FieldMapping& mapping) {
    bool password = false;
    for (const FormControl& c : form.controls)
        password = password || c.type == u"password";
    // An add form may ask for a password too: with three or more matched fields it is no login
    // form.
    return password && mapping.matched <= 2;
}

} // namespace

PageReading readPage(const QByteArray& body, const QByteArray& contentType, const QUrl& finalUrl) {
    PageReading reading;
    const PageBytes page = pageAsUtf8(body, contentType);
    reading.encoding = page.encoding;
    // The depth count and the parser both read the UTF-8 bytes as they are.
    reading.refusal = nestingProblem(QByteArrayView(page.utf8));
    if (!reading.refusal.isEmpty()) return reading;
    reading.forms = readForms(page.utf8, finalUrl, page.encoding);
    FormScore best;
    FieldScoreMemo memo;
    for (PageForm& form : reading.forms) {
        form.pageEncoding = page.encoding;
        const FieldMapping mapping = mapFields(form, &memo);
        FormScore score;
        score.matchedFields = mapping.matched;
        const bool excluded = mapping.searchBox || form.dialog || isLoginForm(form, mapping);
        score.score = excluded ? 0 : mapping.total;
        // Matched fields decide first and the score breaks ties; of two equal forms the earlier
        // one stays chosen.
        const bool better = score.matchedFields > best.matchedFields ||
                            (score.matchedFields == best.matchedFields && score.score > best.score);
        if (!excluded && score.score > 0 && better) {
            best = score;
            reading.chosen = int(reading.scores.size());
        }
        reading.scores.append(score);
    }
    for (int i = 0; i < reading.scores.size(); ++i) {
        const FormScore& other = reading.scores[i];
        // Beside a best form of 6 fields scoring 8, another is close from 5 fields and a score of
        // 6.
        if (i != reading.chosen && other.matchedFields >= 2 &&
            other.matchedFields >= best.matchedFields - 1 && other.score >= 0.75 * best.score)
            reading.close = true;
    }
    return reading;
}

int firstFormShown(const PageReading& reading) {
    if (reading.forms.isEmpty()) return -1;
    return reading.chosen >= 0 ? reading.chosen : 0;
}

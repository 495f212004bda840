// The add page's fresh values.
#include <gtest/gtest.h>

#include "forms/pagereader.h"
#include "testrun/sessionstep.h"

namespace {

// The search form comes first, so index 1 below can only come from comparing the actions, not from
// taking the first form.
const QByteArray TwoForms =
    "<form action=/search><input name=q></form>"
    "<form action='/add?step=2' method=post><input name=url><input name=title>"
    "<input type=hidden name=token value=fresh-1><input type=hidden name=nonce value=n2></form>";

TEST(FreshValues, TheFormOfTheActionGivesItsCurrentValues) {
    const PageReading reading = readPage(TwoForms, "text/html", QUrl("http://e.example/add"));
    // The queries differ, "old=1" here and "step=2" in the page, and the form is still found.
    const int form = formForAction(reading, QUrl("http://e.example/add?old=1"));
    ASSERT_EQ(form, 1);

    QList<FormField> fields{{"url", "http://site.example/"}, {"token", "stale"}};
    // The result lists the names the form does not have. "token" is replaced in its place, "nonce"
    // is added at the end and "url", which was not asked for, keeps its value.
    EXPECT_EQ(takeFreshValues(fields, reading.forms[form], {"token", "nonce", "gone"}),
              QStringList{"gone"});
    EXPECT_EQ(fields, (QList<FormField>{
                          {"url", "http://site.example/"}, {"token", "fresh-1"}, {"nonce", "n2"}}));
}

TEST(FreshValues, AnUnknownActionFallsBackToTheBestForm) {
    const PageReading reading = readPage(TwoForms, "text/html", QUrl("http://e.example/add"));
    EXPECT_EQ(formForAction(reading, QUrl("http://moved.example/submit")), reading.chosen);
    // A page without forms has nothing to fall back to, hence -1.
    EXPECT_EQ(formForAction(readPage("<p>none</p>", "text/html", QUrl("http://e.example/")),
                            QUrl("http://e.example/")),
              -1);
}

} // namespace

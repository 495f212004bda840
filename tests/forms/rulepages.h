/*
 * Holds a table of HTML pages with the name and value pairs a browser sends for each, so that
 * different tests can be checked against the same expectations. A row gives the page's bytes and
 * its Content-Type, which together decide how the text is decoded, and then the expected pairs in
 * sending order. The pages put three common inputs in the form through a macro, so the expected
 * lists begin with their three empty pairs. The macro is undefined after the table and does not
 * reach the files that include this one.
 */
#pragma once
// Small add pages, one per rule of how a browser reads and sends a form, each with the
// pairs a browser sends for its form (read at PageUrl, "&" between pairs, values as typed,
// not encoded). The form reader's tests and the browser comparison share them.

#include <QByteArray>

// An aggregate filled by position, so a new member belongs at the end with a default, as form has;
// put in the middle it would shift the values of the existing rows. The pairs are joined without
// any escaping, so a value that itself contains "&" could not be told from two pairs, and a row
// must avoid one.
struct RulePage {
    // Letters and digits alone, so that it can serve as the name of a parameterized gtest case.
    const char* name;
    // Bytes and not a QString, because some pages are deliberately not UTF-8: the city in
    // AcceptCharsetUtf16SendsUtf8 is written with the single byte F6, which is ö in windows-1252.
    QByteArray html;
    // Part of what is tested, not decoration. A bare text/html leaves the encoding to the page's
    // meta element, and with the label latin9 the byte A4 is read as the currency sign U+00A4, not
    // as the euro sign that ISO-8859-15 has there.
    QByteArray contentType; // the page's Content-Type
    // Written in UTF-8 whatever the page's own encoding, so the windows-1252 byte F6 of one page
    // appears here as C3 B6. Line breaks inside a value are CR LF, as a browser sends them. Of
    // several submit buttons just the first one's pair is listed: go=Add in the first row, and
    // send.x=0 and send.y=0 for an image button, while the later submit button adds nothing.
    const char* entries;    // what the browser sends, pairs joined by "&"
    // Form indexes start at 0, so -1 cannot be mistaken for one. The rows below leave it out.
    int form = -1;          // the form these are for; -1: the one Read Form chooses
};

inline const char* const RulePageUrl = "http://dir.example/add/page.php";

// Fields for the standard fields, so that Read Form chooses the form.
#define STANDARD "<input name=url><input name=title><input name=email>"

// Pushes the meta element of MetaCharsetLaterInHead past the first 1024 bytes, the part in which
// the HTML standard has a browser look for a charset before parsing. With the 34 bytes before the
// padding and the 3 that close the comment, the element starts at offset 1237. It has to be
// defined before the table, which reads it while it is being initialised.
inline const QByteArray HeadPadding(1200, ' ');

// Some results worth tracing: a range of 150 is brought down to its default maximum 100, and an
// unreadable one between 0 and 10 becomes the middle, 5. A select shown as a list of 3 rows has no
// option chosen by itself and sends nothing, while a drop-down sends its first option that is not
// disabled. The literal before Arts is split in two because a hexadecimal escape takes every hex
// digit that follows, and the A would be read as part of it.
inline const RulePage RulePages[] = {
    {"IndentedFormEnd",
     "<body>\n  <form action=add.php method=post>\n    " STANDARD
     "\n    <input type=submit name=go value=Add>\n  </form>\n  <div><input name=newsletter "
     "value=yes><input name=captcha_code></div>\n</body>",
     "text/html; charset=utf-8", "url=&title=&email=&go=Add"},
    {"FormEndInsideTableKeepsTheFormOpen",
     "<form action=add.php method=post><table><tr><td>" STANDARD
     "</form></td></tr></table><input type=hidden name=after value=1></form><input "
     "type=hidden name=outside value=2>",
     // The first end tag stands in the table: it empties the parser's form pointer but
     // cannot close the form, and the second finds no pointer. The form holds the rest.
     "text/html; charset=utf-8", "url=&title=&email=&after=1&outside=2"},
    {"TableLayoutFormEndsAtItsEndTag",
     "<table><form action=add.php method=post><tr><td>" STANDARD
     "<input type=hidden name=inside value=1></td></tr></form><tr><td><input type=hidden "
     "name=after value=2></td></tr></table>",
     "text/html; charset=utf-8", "url=&title=&email=&inside=1"},
    {"FormEndInsideSelectIsDropped",
     "<form action=add.php method=post>" STANDARD
     "<select name=plan><option>free</form><option>paid</select><input type=hidden name=kept "
     "value=1></form><input type=hidden name=outside value=2>",
     // The end tag in the select empties the form pointer but cannot close the form; the
     // form's own end tag then finds no pointer, and the form holds the rest of the body.
     "text/html; charset=utf-8", "url=&title=&email=&plan=free&kept=1&outside=2"},
    {"FormAttributeNamesTheFirstElementWithTheId",
     "<p id=side></p><form id=side action=other.php></form><form id=main action=add.php "
     "method=post>" STANDARD
     "</form><input type=hidden name=orphan value=1 form=side><input type=hidden name=joined "
     "value=2 form=main><input type=hidden name=nowhere value=3 form=missing>",
     "text/html; charset=utf-8", "url=&title=&email=&joined=2"},
    {"RepeatedNames",
     "<form action=add.php method=post>" STANDARD
     "<input type=checkbox name=multi[] value=a checked><input type=checkbox name=multi[] "
     "value=b><input type=checkbox name=multi[] value=c checked><select name=days multiple>"
     "<option selected>Mon<option>Tue<option selected>Wed</select><input type=radio name=plan "
     "value=basic checked><input type=radio name=plan value=gold checked><input type=radio "
     "name=plan value=none></form>",
     "text/html; charset=utf-8",
     "url=&title=&email=&multi[]=a&multi[]=c&days=Mon&days=Wed&plan=gold"},
    {"SubmitWithoutValueSendsSubmit",
     "<form action=add.php method=post>" STANDARD "<input type=submit name=submit></form>",
     "text/html; charset=utf-8", "url=&title=&email=&submit=Submit"},
    {"ValuesCleanedByType",
     "<form action=add.php method=post>" STANDARD
     "<input type=number name=v1 value=1e3><input type=number name=v2 value=12abc>"
     "<input type=number name=v3 value=\" 5\"><input type=range name=v4 value=150>"
     "<input type=range name=v5 value=abc min=0 max=10><input type=range name=v6 value=2.5>"
     "<input type=color name=v7 value=#ABCDEF><input type=color name=v8 value=\"#12345\">"
     "<input type=date name=v9 value=2024-02-30><input type=date name=v10 value=2024-02-29>"
     "<input type=email name=v11 value=\"  a@b.example \"><input type=url name=v12 "
     "value=\" http://x.example/ \"><input type=time name=v13 value=25:00><input type=text "
     "name=v14 value=\"a&#10;b\"><input type=month name=v15 value=2024-13></form>",
     "text/html; charset=utf-8",
     "url=&title=&email=&v1=1e3&v2=&v3=&v4=100&v5=5&v6=2.5&v7=#abcdef&v8=#000000&v9=&v10=2024-02-"
     "29&v11=a@b.example&v12=http://x.example/&v13=&v14=ab&v15="},
    {"OptionTextWithNoBreakSpaceAndComment",
     "<form action=add.php method=post>" STANDARD
     "<select name=o1><option>&nbsp;Arts&nbsp; \n Crafts </option></select><select "
     "name=o2><option>Fo<!-- note -->od</option></select></form>",
     "text/html; charset=utf-8",
     "url=&title=&email=&o1=\xc2\xa0" "Arts\xc2\xa0 Crafts&o2=Food"},
    {"SelectSizeWithUnits",
     "<form action=add.php method=post>" STANDARD
     "<select name=s1 size=\"3px\"><option>A<option>B</select><select name=s2 "
     "size=0><option>C</select><select name=s3><option disabled>D<option>E</select></form>",
     "text/html; charset=utf-8", "url=&title=&email=&s2=C&s3=E"},
    {"FirstLegendOfDisabledFieldset",
     "<form action=add.php method=post>" STANDARD
     "<fieldset disabled><legend><input type=hidden name=first value=1></legend><legend><input "
     "type=hidden name=second value=2></legend><input type=hidden name=inside value=3>"
     "</fieldset></form>",
     "text/html; charset=utf-8", "url=&title=&email=&first=1"},
    {"DirnameSendsTheDirection",
     "<form action=add.php method=post>" STANDARD
     "<input name=q1 dirname=q1.dir value=abc><div dir=rtl><input name=q2 "
     "dirname=q2.dir value=x></div></form>",
     "text/html; charset=utf-8", "url=&title=&email=&q1=abc&q1.dir=ltr&q2=x&q2.dir=rtl"},
    {"HardWrappedTextarea",
     "<form action=add.php method=post>" STANDARD
     "<textarea name=description></textarea><textarea name=t1 wrap=hard cols=10>short"
     "</textarea><textarea name=t2 wrap=hard cols=5>a much longer line</textarea></form>",
     "text/html; charset=utf-8", "url=&title=&email=&description=&t1=short&t2=a much longer line"},
    {"FormEnctypeOfTheButton",
     "<form action=add.php method=post>" STANDARD
     "<input type=hidden name=mode value=add><button name=go value=1 "
     "formenctype=multipart/form-data>Add</button></form>",
     "text/html; charset=utf-8", "url=&title=&email=&mode=add&go=1"},
    {"MethodWithASpaceIsGet",
     "<form action=add.php method=\"post \">" STANDARD
     "<input type=hidden name=mode value=add></form>",
     "text/html; charset=utf-8", "url=&title=&email=&mode=add"},
    {"PresetCharsetFieldSendsTheCharset",
     "<form action=add.php method=post>" STANDARD
     "<input type=hidden name=_charset_ value=preset></form>",
     "text/html; charset=windows-1252", "url=&title=&email=&_charset_=windows-1252"},
    {"LineBreaksSentAsCrLf",
     "<form action=add.php method=post>" STANDARD
     "<textarea name=description></textarea><input type=hidden name=h1 value=\"a&#10;b\">"
     "<textarea name=notes>one\ntwo</textarea><input type=hidden name=h2 value=plain></form>",
     "text/html; charset=utf-8",
     "url=&title=&email=&description=&h1=a\r\nb&notes=one\r\ntwo&h2=plain"},
    {"MetaCharsetLaterInHead",
     "<html><head><title>Add</title><!--" + HeadPadding +
         "--><meta charset=utf-8></head><body><form action=add.php method=post>" STANDARD
         "<input type=hidden name=city value=\"K\xc3\xb6ln\"></form>",
     "text/html", "url=&title=&email=&city=K\xc3\xb6ln"},
    {"AcceptCharsetUtf16SendsUtf8",
     "<form action=add.php method=post accept-charset=utf-16>" STANDARD
     "<input type=hidden name=city value=\"K\xf6ln\"></form>",
     "text/html; charset=windows-1252", "url=&title=&email=&city=K\xc3\xb6ln"},
    {"Latin9LabelReadsAsWindows1252",
     "<form action=add.php method=post>" STANDARD "<input type=hidden name=sign value=\"\xa4\">"
     "</form>",
     "text/html; charset=latin9", "url=&title=&email=&sign=\xc2\xa4"},
    {"ActionParsedAsABrowserParsesIt",
     "<form action=\" sub\\dir\\ad\td\n.php?a=%41&b=%zz&c=\xe9 \" method=post>" STANDARD
     "<input type=hidden name=mode value=add></form>",
     "text/html; charset=windows-1252", "url=&title=&email=&mode=add"},
    {"ActionAgainstBaseHref",
     "<head><base href=\"/base/dir/\"></head><form action=\"../add.php?x=\xc3\xa9#top\" "
     "method=post>" STANDARD "<input type=hidden name=mode value=add></form>",
     "text/html; charset=utf-8", "url=&title=&email=&mode=add"},
    {"CommaInAName",
     "<form action=add.php method=post>" STANDARD
     "<input type=hidden name=\"a,b\" value=1><input type=hidden name=c value=\"x,y\"></form>",
     "text/html; charset=utf-8", "url=&title=&email=&a,b=1&c=x,y"},
    {"ImageButtonAndOtherButtons",
     "<form action=add.php method=post>" STANDARD
     "<input type=reset name=r value=Reset><button type=button name=b value=1>B</button><input "
     "type=image name=send src=add.png><input type=submit name=later value=Later></form>",
     "text/html; charset=utf-8", "url=&title=&email=&send.x=0&send.y=0"},
};

#undef STANDARD

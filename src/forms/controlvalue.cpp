/*
 * Turns the text of form attributes into the values a browser would work with, keeping no state
 * between calls. sanitizedInputValue picks the rule by input type: text is stripped of some
 * characters, dates, times and numbers are checked and become empty when they fail, and ranges and
 * colours fall back to a default. Type names are compared exactly, so they must arrive in
 * lowercase. The remaining functions read single attributes and tidy spaces.
 */
#include "forms/controlvalue.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Narrower than QChar::isSpace(): a no-break space is not among these and stays in the value.
bool isAsciiWhitespace(QChar ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\f';
}

QString stripAsciiWhitespace(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isAsciiWhitespace(text[from]))
        ++from;
    while (to > from && isAsciiWhitespace(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString withoutLineBreaks(QString text) {
    return text.remove(u'\r').remove(u'\n');
}

// Takes ASCII digits only, where QChar::isDigit() would let other scripts' digits through. The
// exact count also catches a text cut short by mid().
bool allDigits(QStringView text, qsizetype count) {
    if (text.size() != count) return false;
    for (QChar ch : text)
        if (ch < u'0' || ch > u'9') return false;
    return true;
}

bool isDigits(QStringView text) {
    if (text.isEmpty()) return false;
    return allDigits(text, text.size());
}

// "YYYY-MM": a year of four digits or more, above 0.
bool validMonth(QStringView text, int* year = nullptr, int* month = nullptr) {
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 4 || !isDigits(text.left(dash)) || !allDigits(text.mid(dash + 1), 2)) return false;
    // A year too large for an int reads as 0 and is refused by the check for `y > 0`.
    const int y = text.left(dash).toInt();
    const int m = text.mid(dash + 1).toInt();
    // Set even when the range check below fails, so they mean something only after a true result.
    if (year) *year = y;
    if (month) *month = m;
    return y > 0 && m >= 1 && m <= 12;
}

bool validDate(QStringView text) {
    // The last dash sets off the day; everything before it must be a valid month.
    const qsizetype dash = text.lastIndexOf(u'-');
    int year = 0, month = 0;
    if (dash < 0 || !validMonth(text.left(dash), &year, &month) ||
        !allDigits(text.mid(dash + 1), 2))
        return false;
    const int day = text.mid(dash + 1).toInt();
    // The calendar repeats every 400 years, so any year can be moved to 2000-2399, within easy
    // reach of QDate. 1900 becomes 2300, which is no leap year either, and February gets 28 days.
    return day >= 1 && day <= QDate(year % 400 + 2000, month, 1).daysInMonth();
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.s" with up to three digits of the second's part.
bool validTime(QStringView text) {
    // The length is checked first, as text[2] must exist.
    if (text.size() < 5 || !allDigits(text.left(2), 2) || text[2] != u':' ||
        !allDigits(text.mid(3, 2), 2))
        return false;
    if (text.left(2).toInt() > 23 || text.mid(3, 2).toInt() > 59) return false;
    if (text.size() == 5) return true;
    if (text[5] != u':' || !allDigits(text.mid(6, 2), 2) || text.mid(6, 2).toInt() > 59)
        return false;
    if (text.size() == 8) return true;
    // Lengths 10 to 12 leave one to three digits after the point.
    return text[8] == u'.' && text.size() >= 10 && text.size() <= 12 && isDigits(text.mid(9));
}

bool validWeek(QStringView text) {
    const qsizetype w = text.indexOf(u"-W");
    if (w < 4 || !isDigits(text.left(w)) || !allDigits(text.mid(w + 2), 2)) return false;
    const int year = text.left(w).toInt();
    const int week = text.mid(w + 2).toInt();
    // A year has 53 weeks when it starts on a Thursday, or on a Wednesday in a leap year.
    const QDate first(year % 400 + 2000, 1, 1);
    // 2020 began on a Wednesday and was a leap year, so "2020-W53" is valid.
    const bool long53 =
        first.dayOfWeek() == 4 || (first.dayOfWeek() == 3 && QDate::isLeapYear(year));
    return year > 0 && week >= 1 && week <= (long53 ? 53 : 52);
}

// Only the full form passes; "#fff" and colour names do not.
bool validColor(const QString& text) {
    if (text.size() != 7 || text[0] != u'#') return false;
    for (qsizetype i = 1; i < 7; ++i) {
        const QChar ch = text[i].toLower();
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f'))) return false;
    }
    return true;
}

QString shortestNumber(double value) {
    if (value == 0) value = 0; // no "-0"
    // The fewest digits that read back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString sanitizedRange(const QString& value, const InputAttributes& a) {
    auto number = [](const QString& text, double fallback) {
        return isValidFloatingPointNumber(text) ? text.toDouble() : fallback;
    };
    const double min = number(a.min, 0);
    double max = number(a.max, 100);
    // std::clamp needs min <= max. With min 10 and max 5 both become 10, and so does the value.
    if (max < min) max = min;
    // A missing or unreadable value starts in the middle: 25 for bounds 0 and 50.
    double v = number(value, min + (max - min) / 2);
    // Kept within bounds; a value off its step stays as it is until the user moves it.
    return shortestNumber(std::clamp(v, min, max));
}

} // namespace

bool isValidFloatingPointNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'-') ++i;
    const qsizetype intStart = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    bool digits = i > intStart;
    if (i < n && text[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i == fracStart) return false;
        digits = true;
    }
    if (!digits) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
        const qsizetype expStart = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i == expStart) return false;
    }
    // Nothing may follow the number, and one too large for a double, such as "1e400", is refused.
    return i == n && std::isfinite(text.toDouble());
}

QString sanitizedInputValue(const QString& type, const QString& value, const InputAttributes& a) {
    if (type == u"text" || type == u"search" || type == u"tel" || type == u"password")
        return withoutLineBreaks(value);
    if (type == u"url") return stripAsciiWhitespace(withoutLineBreaks(value));
    if (type == u"email") {
        const QString text = withoutLineBreaks(value);
        if (!a.multiple) return stripAsciiWhitespace(text);
        // Empty parts are kept, so "a , ,b" becomes "a,,b".
        QStringList addresses = text.split(u',');
        for (QString& address : addresses)
            address = stripAsciiWhitespace(address);
        return addresses.join(u',');
    }
    if (type == u"number") return isValidFloatingPointNumber(value) ? value : QString();
    if (type == u"range") return sanitizedRange(value, a);
    if (type == u"color") return validColor(value) ? value.toLower() : QStringLiteral("#000000");
    if (type == u"date") return validDate(value) ? value : QString();
    if (type == u"month") return validMonth(value) ? value : QString();
    if (type == u"week") return validWeek(value) ? value : QString();
    if (type == u"time") return validTime(value) ? value : QString();
    if (type == u"datetime-local") {
        // Either separator is accepted, but the result always has "T".
        const qsizetype t = value.indexOf(QRegularExpression(QStringLiteral("[T ]")));
        if (t < 0 || !validDate(QStringView(value).left(t)) ||
            !validTime(QStringView(value).mid(t + 1)))
            return {};
        QString time = value.mid(t + 1);
        // The normal form: "T", and no zero seconds or trailing zero digits.
        if (time.contains(u'.')) {
            // Done only when there is a point, or "10:30" would lose its last digit.
            while (time.endsWith(u'0'))
                time.chop(1);
            if (time.endsWith(u'.')) time.chop(1);
        }
        // Comes after the fraction is trimmed, because "10:30:00.000" has only then become
        // "10:30:00", which shortens to "10:30".
        if (time.size() == 8 && time.endsWith(u":00")) time.chop(3);
        return value.left(t) + u'T' + time;
    }
    return value; // hidden, checkbox, radio, buttons: as written
}

// Only letter case is forgiven; with spaces around it a keyword reads as the default.
QString enctypeKeyword(const QString& value) {
    const QString lower = value.toLower();
    if (lower == u"multipart/form-data" || lower == u"text/plain") return lower;
    return QStringLiteral("application/x-www-form-urlencoded");
}

int parseNonNegativeInteger(const QString& text, bool* ok) {
    qsizetype i = 0;
    while (i < text.size() && isAsciiWhitespace(text[i]))
        ++i;
    if (i < text.size() && text[i] == u'+') ++i;
    long long value = 0;
    const qsizetype start = i;
    // Stops once the value reaches INT_MAX, so a long run of digits cannot overflow the long long;
    // the result is then INT_MAX.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < INT_MAX)
        value = value * 10 + (text[i++].unicode() - u'0');
    *ok = i > start;
    return int(std::min<long long>(value, INT_MAX));
}

// A space is written only when another character follows it and something came before, so "  a \n
// b " gives "a b".
QString collapseAsciiWhitespace(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (QChar ch : text) {
        if (isAsciiWhitespace(ch)) {
            space = !out.isEmpty();
            continue;
        }
        if (space) out += u' ';
        space = false;
        out += ch;
    }
    return out;
}

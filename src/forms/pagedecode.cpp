/*
 * Finds the charset of a page's bytes and turns them into text or into UTF-8. A byte order mark
 * decides first, then the Content-Type header, then a <meta> found by scanning the raw bytes, and
 * windows-1252 when none of them names a usable charset. Labels from the header and the page go
 * through one sorted table, which gives the name the decoder is made with. decodePage always
 * decodes; pageAsUtf8 follows the same order but hands the bytes on undecoded where decoding would
 * change nothing.
 */
#include "forms/pagedecode.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Limits where a tag may start, not where it ends: a <meta> that begins at byte 1020 is still read
// whole.
constexpr qsizetype PrescanLength = 1024;

// Every label a browser knows, and the charset it names. Any other label names nothing.
struct Label {
    // In lower case, as canonicalCharset lowers what it looks up.
    const char* label;
    const char* charset;
};
// Must stay sorted by byte value, because canonicalCharset searches it by halves: a row out of
// place hides itself or others. Byte order puts "iso-8859-10" before "iso-8859-2", and "gb2312"
// before "gb_2312".
constexpr Label Labels[] = {
    {"866", "IBM866"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"arabic", "ISO-8859-6"},
    {"ascii", "windows-1252"},
    {"asmo-708", "ISO-8859-6"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"chinese", "GBK"},
    {"cn-big5", "Big5"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp819", "windows-1252"},
    {"cp866", "IBM866"},
    {"csbig5", "Big5"},
    {"cseuckr", "EUC-KR"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"csgb2312", "GBK"},
    {"csibm866", "IBM866"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"csiso2022kr", "replacement"},
    {"csiso58gb231280", "GBK"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csiso88598e", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"csisolatin1", "windows-1252"},
    {"csisolatin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"csisolatin5", "windows-1254"},
    {"csisolatin6", "ISO-8859-10"},
    {"csisolatin9", "ISO-8859-15"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"csisolatingreek", "ISO-8859-7"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"cskoi8r", "KOI8-R"},
    {"csksc56011987", "EUC-KR"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "Shift_JIS"},
    {"csunicode", "UTF-16LE"},
    {"cyrillic", "ISO-8859-5"},
    {"dos-874", "windows-874"},
    {"ecma-114", "ISO-8859-6"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"euc-jp", "EUC-JP"},
    {"euc-kr", "EUC-KR"},
    {"gb18030", "gb18030"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"hebrew", "ISO-8859-8"},
    {"hz-gb-2312", "replacement"},
    {"ibm819", "windows-1252"},
    {"ibm866", "IBM866"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"iso-2022-kr", "replacement"},
    {"iso-8859-1", "windows-1252"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-8859-11", "windows-874"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-100", "windows-1252"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso-ir-148", "windows-1254"},
    {"iso-ir-149", "EUC-KR"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso-ir-58", "GBK"},
    {"iso8859-1", "windows-1252"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso8859-11", "windows-874"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso88591", "windows-1252"},
    {"iso885910", "ISO-8859-10"},
    {"iso885911", "windows-874"},
    {"iso885913", "ISO-8859-13"},
    {"iso885914", "ISO-8859-14"},
    {"iso885915", "ISO-8859-15"},
    {"iso88592", "ISO-8859-2"},
    {"iso88593", "ISO-8859-3"},
    {"iso88594", "ISO-8859-4"},
    {"iso88595", "ISO-8859-5"},
    {"iso88596", "ISO-8859-6"},
    {"iso88597", "ISO-8859-7"},
    {"iso88598", "ISO-8859-8"},
    {"iso88599", "windows-1254"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-15", "ISO-8859-15"},
    {"iso_8859-1:1987", "windows-1252"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"koi8_r", "KOI8-R"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"l1", "windows-1252"},
    {"l2", "ISO-8859-2"},
    {"l3", "ISO-8859-3"},
    {"l4", "ISO-8859-4"},
    {"l5", "windows-1254"},
    {"l6", "ISO-8859-10"},
    {"l9", "ISO-8859-15"},
    {"latin1", "windows-1252"},
    {"latin2", "ISO-8859-2"},
    {"latin3", "ISO-8859-3"},
    {"latin4", "ISO-8859-4"},
    {"latin5", "windows-1254"},
    {"latin6", "ISO-8859-10"},
    {"logical", "ISO-8859-8-I"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"replacement", "replacement"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"tis-620", "windows-874"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"unicodefeff", "UTF-16LE"},
    {"unicodefffe", "UTF-16BE"},
    {"us-ascii", "windows-1252"},
    {"utf-16", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},
    {"utf-16le", "UTF-16LE"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"visual", "ISO-8859-8"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"windows-31j", "Shift_JIS"},
    {"windows-874", "windows-874"},
    {"windows-949", "EUC-KR"},
    {"x-cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},
    {"x-cp1252", "windows-1252"},
    {"x-cp1253", "windows-1253"},
    {"x-cp1254", "windows-1254"},
    {"x-cp1255", "windows-1255"},
    {"x-cp1256", "windows-1256"},
    {"x-cp1257", "windows-1257"},
    {"x-cp1258", "windows-1258"},
    {"x-euc-jp", "EUC-JP"},
    {"x-gbk", "GBK"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"x-sjis", "Shift_JIS"},
    {"x-unicode20utf8", "UTF-8"},
    {"x-user-defined", "x-user-defined"},
    {"x-x-big5", "Big5"},
};

QByteArray trimmedLower(QByteArrayView text) {
    return text.trimmed().toByteArray().toLower();
}

// What follows "charset=" in a content value, without quotes; empty when absent.
QByteArray charsetParameter(QByteArrayView value) {
    const QByteArray lower = value.toByteArray().toLower();
    // A "charset" with no "=" after it is passed over and the search goes on behind it, so
    // "charset; charset=utf-8" still gives "utf-8".
    qsizetype at = lower.indexOf("charset");
    while (at >= 0) {
        qsizetype i = at + 7;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t'))
            ++i;
        if (i < lower.size() && lower[i] == '=') {
            ++i;
            while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t'))
                ++i;
            // 0 stands for a value without quotes, which ends at a semicolon, a space or a comma.
            // A quoted value runs to the same quote again, or to the end of the text if that is
            // missing.
            char quote = 0;
            if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) quote = lower[i++];
            qsizetype end = i;
            while (end < lower.size() && lower[end] != quote &&
                   (quote || (lower[end] != ';' && lower[end] != ' ' && lower[end] != ',')))
                ++end;
            return lower.mid(i, end - i).trimmed();
        }
        at = lower.indexOf("charset", at + 7);
    }
    return {};
}

// The whitespace of HTML, which leaves out the vertical tab; the C library's isspace would count
// it and could depend on the locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ASCII letters only: a byte from 0x80 up never starts a tag name.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads the byte prescan's way through a page's tags and comments for a <meta> that
// declares a charset.
class Prescan {
  public:
    // Keeps a view, not a copy: the bytes must outlive the scan. One object serves one run, as the
    // position is not set back.
    explicit Prescan(QByteArrayView bytes) : b_(bytes) {}

    // The first declaration. Every tag in the first 1024 bytes counts, as a browser's
    // prescan reads them; past those, a browser still switches to a <meta charset> it meets
    // in <head>, so the scan goes on while it is within <head>.
    QByteArray run(bool laterInHead);

  private:
    struct Attribute {
        QByteArray name, value;
        // Tells the end of the tag from an attribute whose value is empty.
        bool found = false;
    };
    // Reads the next attribute of the tag pos_ stands in; not found at the tag's ">" or at the end
    // of the bytes.
    Attribute attribute();
    // The label a <meta> declares, or empty; pos_ must stand just behind the tag's name.
    QByteArray meta();
    bool startsWith(qsizetype at, const char* text) const;
    void skipRawText(const QByteArray& tag);

    QByteArrayView b_;
    // Shared by all the methods: each one leaves it where the next has to go on. It can end up one
    // past the end of the bytes, so test it with < or >=, never for equality with the size.
    qsizetype pos_ = 0;
};

// Ignores the case of ASCII letters, and is false when fewer bytes are left than the text has.
bool Prescan::startsWith(qsizetype at, const char* text) const {
    const qsizetype n = qstrlen(text);
    return at + n <= b_.size() && qstrnicmp(b_.data() + at, n, text, n) == 0;
}

Prescan::Attribute Prescan::attribute() {
    Attribute a;
    // A slash separates attributes as a space does, so "<meta/charset=utf-8>" is read too.
    while (pos_ < b_.size() && (isSpace(b_[pos_]) || b_[pos_] == '/'))
        ++pos_;
    // The ">" is left in place: a repeated call again finds nothing, and the loop in run() steps
    // over it.
    if (pos_ >= b_.size() || b_[pos_] == '>') return a;
    a.found = true;
    for (; pos_ < b_.size(); ++pos_) {
        const char c = b_[pos_];
        // An "=" in first place belongs to the name, so the name is not empty and the reading
        // moves on.
        if (c == '=' && !a.name.isEmpty()) break;
        // Space may stand between the name and its "=". If something else follows, the attribute
        // has no value and pos_ is already at the start of the next one.
        if (isSpace(c)) {
            while (pos_ < b_.size() && isSpace(b_[pos_]))
                ++pos_;
            if (pos_ >= b_.size() || b_[pos_] != '=') return a;
            break;
        }
        if (c == '/' || c == '>') return a;
        // Names and values are lowered as they are read, so meta() can compare them directly.
        a.name += char(QChar::toLower(uchar(c)));
    }
    // If the bytes ran out within the name, this goes one past the end; the bounds tests below
    // then return the attribute without a value.
    ++pos_; // the "="
    while (pos_ < b_.size() && isSpace(b_[pos_]))
        ++pos_;
    if (pos_ >= b_.size()) return a;
    // Within quotes a space or a ">" is part of the value; only the same quote ends it.
    if (b_[pos_] == '"' || b_[pos_] == '\'') {
        const char quote = b_[pos_++];
        while (pos_ < b_.size() && b_[pos_] != quote)
            a.value += char(QChar::toLower(uchar(b_[pos_++])));
        // Steps over the closing quote, or past the end of the bytes if there was none.
        ++pos_;
        return a;
    }
    while (pos_ < b_.size() && !isSpace(b_[pos_]) && b_[pos_] != '>')
        a.value += char(QChar::toLower(uchar(b_[pos_++])));
    return a;
}

QByteArray Prescan::meta() {
    QList<QByteArray> seen;
    bool gotPragma = false;
    // 1 when the charset came from "content", which counts only together with
    // http-equiv="content-type"; 0 when it came from a charset attribute, which needs no such
    // partner.
    int needPragma = -1; // unknown
    QByteArray charset;
    for (Attribute a = attribute(); a.found; a = attribute()) {
        // The first of several attributes with the same name counts, as in a browser.
        if (seen.contains(a.name)) continue;
        seen.append(a.name);
        if (a.name == "http-equiv") {
            gotPragma = gotPragma || a.value == "content-type";
        } else if (a.name == "content" && charset.isEmpty()) {
            charset = charsetParameter(a.value);
            if (!charset.isEmpty()) needPragma = 1;
        } else if (a.name == "charset") {
            // Replaces a charset already taken from "content", so the charset attribute wins in
            // either order, unless its value is empty and "content" comes later.
            charset = a.value.trimmed();
            needPragma = 0;
        }
    }
    // Judged after the last attribute, because http-equiv may stand behind content.
    if (needPragma < 0 || (needPragma == 1 && !gotPragma)) return {};
    return charset;
}

// A script's or a style's text may hold anything: the scan goes on after its end tag.
void Prescan::skipRawText(const QByteArray& tag) {
    // Stops at the "<" of the end tag, or at the end of the bytes if there is none. The loop in
    // run() then steps over that "<", so the end tag itself is not read as a tag.
    while (pos_ < b_.size() && !startsWith(pos_, "</" + tag))
        ++pos_;
}

QByteArray Prescan::run(bool laterInHead) {
    // Tags that can stand in or before <head>: any other start tag means the body has begun. The
    // list is never destroyed, so it stays usable while the program exits.
    static const auto& headTags =
        *new QList<QByteArray>{"html",   "head", "meta",   "link",     "title",    "style",
                               "script", "base", "object", "noscript", "template", "!doctype"};
    // Once set it stays set. Within the first 1024 bytes it stops nothing yet: with <body> at byte
    // 300, a <meta> at 900 still counts, but one at 1100 does not.
    bool inBody = false;
    for (; pos_ < b_.size(); ++pos_) {
        const bool early = pos_ < PrescanLength;
        if (!early && (!laterInHead || inBody)) break;
        if (b_[pos_] != '<') continue;
        if (startsWith(pos_, "<!--")) {
            // Searching from the second character after "<" lets "<!-->" count as a whole comment,
            // as its dashes serve both ends.
            const qsizetype end = b_.indexOf("-->", pos_ + 2);
            // A comment that is never closed hides all that follows.
            if (end < 0) break;
            pos_ = end + 2;
        } else if (startsWith(pos_, "<meta") && pos_ + 5 < b_.size() &&
                   (isSpace(b_[pos_ + 5]) || b_[pos_ + 5] == '/')) {
            // The byte after the name was checked, so "<metadata>" does not come here; attribute()
            // skips that byte.
            pos_ += 5;
            const QByteArray charset = meta();
            // A label that names no usable charset does not end the scan: a later <meta> may still
            // give one.
            if (!charset.isEmpty() && !canonicalCharset(charset).isEmpty()) return charset;
        } else if (pos_ + 1 < b_.size() &&
                   (isLetter(b_[pos_ + 1]) ||
                    (b_[pos_ + 1] == '/' && pos_ + 2 < b_.size() && isLetter(b_[pos_ + 2])))) {
            const bool end = b_[pos_ + 1] == '/';
            pos_ += end ? 2 : 1;
            QByteArray name;
            while (pos_ < b_.size() && !isSpace(b_[pos_]) && b_[pos_] != '>' && b_[pos_] != '/')
                name += char(QChar::toLower(uchar(b_[pos_++])));
            // Past the first 1024 bytes, the scan ends with <head>.
            if (end ? name == "head" || name == "html" : !headTags.contains(name)) inBody = true;
            // Ends the scan on the tag that closes the head or opens the body, before its
            // attributes are read.
            if (!early && inBody) break;
            // Attributes are read only to get past them: a "<meta charset=...>" inside a quoted
            // value must not pass for a tag.
            while (attribute().found) {
            }
            if (!end && (name == "script" || name == "style" || name == "title")) skipRawText(name);
        } else if (startsWith(pos_, "<!") || startsWith(pos_, "</") || startsWith(pos_, "<?")) {
            // A doctype, an XML declaration or a malformed end tag is skipped up to its ">", so an
            // encoding named in an XML declaration has no effect.
            const qsizetype end = b_.indexOf('>', pos_);
            if (end < 0) break;
            pos_ = end;
        }
    }
    return {};
}

// Compares as unsigned, since char may be signed and 0xEF would then never match. A body shorter
// than the prefix does not match.
bool hasPrefix(QByteArrayView body, std::initializer_list<unsigned char> bytes) {
    if (body.size() < qsizetype(bytes.size())) return false;
    qsizetype i = 0;
    for (unsigned char b : bytes)
        if (static_cast<unsigned char>(body[i++]) != b) return false;
    return true;
}

// `skip` is the length of the byte order mark and must not exceed the body's size. `charset` must
// be a name the decoder knows, as canonicalCharset gives it.
PageText decodeWith(const QByteArray& body, qsizetype skip, const QString& charset) {
    // The whole page is decoded in one call, so a character cut off at the end is not held back
    // for more input.
    QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    PageText page;
    page.html = decoder.decode(QByteArrayView(body).sliced(skip));
    page.encoding = charset;
    return page;
}

} // namespace

// The name of a charset that can be decoded here, or empty for an unknown or unsupported label,
// which callers treat as no declaration. " Latin1 " is trimmed and lowered to "latin1" and gives
// "windows-1252".
QString canonicalCharset(QByteArrayView label) {
    const QByteArray lower = trimmedLower(label);
    if (lower.isEmpty()) return {};
    const Label* end = std::end(Labels);
    const Label* found =
        std::lower_bound(std::begin(Labels), end, lower, [](const Label& l, const QByteArray& key) {
            return QByteArrayView(l.label) < key;
        });
    // The search gives the first label not less than the key, which need not be equal: "utf" lands
    // on "utf-16" and is refused here.
    if (found == end || lower != found->label) return {};
    QString name = QString::fromLatin1(found->charset);
    // Replaced before the decoder check below, so this label works without a decoder of its own.
    if (name == u"x-user-defined") return QStringLiteral("windows-1252");
    if (name == u"ISO-8859-8-I") return QStringLiteral("ISO-8859-8"); // the same bytes
    // What no decoder here reads is left to the fallback.
    return QStringDecoder(found->charset).isValid() ? name : QString();
}

// The label as the header gives it, in lower case but not checked: pass it through
// canonicalCharset before use.
QByteArray charsetFromContentType(QByteArrayView contentType) {
    return charsetParameter(contentType);
}

// Looks only at tags that start in the first 1024 bytes.
QByteArray charsetFromMeta(QByteArrayView body) {
    return Prescan(body).run(false);
}

// Also goes on past the first 1024 bytes for as long as the head lasts.
QByteArray charsetFromHead(QByteArrayView body) {
    return Prescan(body).run(true);
}

namespace {

// For a body without a byte order mark, which the callers test first. Never empty, so the result
// can go straight to a decoder.
QString pageCharset(const QByteArray& body, const QByteArray& contentTypeHeader) {
    // The header wins over the page. A label in it that names no usable charset counts as none,
    // and the page is scanned instead.
    QString charset = canonicalCharset(charsetFromContentType(contentTypeHeader));
    if (charset.isEmpty()) {
        charset = canonicalCharset(charsetFromHead(body));
        // A page cannot declare itself UTF-16 from inside: browsers read it as UTF-8.
        if (charset.startsWith("UTF-16")) charset = "UTF-8";
    }
    return charset.isEmpty() ? QStringLiteral("windows-1252") : charset;
}

} // namespace

PageText decodePage(const QByteArray& body, const QByteArray& contentTypeHeader) {
    // A byte order mark outranks the header and any <meta>, and is cut off so that it does not
    // become part of the text.
    if (hasPrefix(body, {0xEF, 0xBB, 0xBF})) return decodeWith(body, 3, "UTF-8");
    if (hasPrefix(body, {0xFF, 0xFE})) return decodeWith(body, 2, "UTF-16LE");
    if (hasPrefix(body, {0xFE, 0xFF})) return decodeWith(body, 2, "UTF-16BE");
    return decodeWith(body, 0, pageCharset(body, contentTypeHeader));
}

namespace {

// The single-byte charsets whose decoders read a byte below 0x80 as that ASCII character
// (IBM866's reads some control bytes as pictures).
bool readsAsciiAsItself(const QString& charset) {
    // ISO-2022-JP must stay out: its escape sequences and the Japanese text they announce are all
    // bytes below 0x80, so a page in it can look like plain ASCII.
    return charset.startsWith(u"windows-") || charset.startsWith(u"ISO-8859-") ||
           charset.startsWith(u"KOI8-") || charset == u"macintosh" || charset == u"x-mac-cyrillic";
}

bool isAscii(QByteArrayView bytes) {
    // True for an empty body, which is then returned unchanged.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

} // namespace

PageBytes pageAsUtf8(const QByteArray& body, const QByteArray& contentTypeHeader) {
    const bool bom = hasPrefix(body, {0xEF, 0xBB, 0xBF});
    // UTF-16 leaves the charset below empty, so neither shortcut applies and decodePage handles
    // the mark.
    const bool utf16 = hasPrefix(body, {0xFF, 0xFE}) || hasPrefix(body, {0xFE, 0xFF});
    const QString charset = bom     ? QStringLiteral("UTF-8")
                            : utf16 ? QString()
                                    : pageCharset(body, contentTypeHeader);
    // Valid UTF-8 goes to the parser as it came, and so does a page of ASCII alone in a
    // charset that reads it as ASCII: decoding would give the same bytes back.
    if (charset == u"UTF-8") {
        // The mark is dropped here as decodePage would drop it.
        const QByteArray bytes = bom ? body.sliced(3) : body;
        // Bytes that are not valid UTF-8 go on to the decoder, which puts replacement characters
        // for the bad ones; the parser thus gets valid UTF-8 either way.
        if (bytes.isValidUtf8()) return {bytes, charset};
    } else if (readsAsciiAsItself(charset) && isAscii(body)) {
        // The page's own charset is reported, though the bytes are also valid UTF-8.
        return {body, charset};
    }
    // Works out the charset again from the same input, so it comes to the same answer as above.
    const PageText page = decodePage(body, contentTypeHeader);
    // `encoding` names what the page was written in, not the UTF-8 of the bytes returned with it.
    return {page.html.toUtf8(), page.encoding};
}

#include "forms/pagedecode.h"

#include <QList>
#include <QStringDecoder>
#include <gumbo.h>

namespace {

constexpr qsizetype PrescanLength = 1024;

// Labels browsers read as another charset than their name says.
struct Alias {
    const char* label;
    const char* charset;
};
constexpr Alias Aliases[] = {
    {"iso-8859-1", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"l1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp819", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"iso-8859-9", "windows-1254"},
    {"latin5", "windows-1254"},
    {"tis-620", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"gb2312", "GBK"},
    {"x-gbk", "GBK"},
    {"utf8", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"x-sjis", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"},
};

QByteArray trimmedLower(QByteArrayView text) {
    return text.trimmed().toByteArray().toLower();
}

// What follows "charset=" in a content value, without quotes; empty when absent.
QByteArray charsetParameter(QByteArrayView value) {
    const QByteArray lower = value.toByteArray().toLower();
    qsizetype at = lower.indexOf("charset");
    while (at >= 0) {
        qsizetype i = at + 7;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t'))
            ++i;
        if (i < lower.size() && lower[i] == '=') {
            ++i;
            while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t'))
                ++i;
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

QString attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* a = gumbo_get_attribute(&element.attributes, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

// Depth-first search for the first <meta> that declares a charset.
QByteArray metaCharset(const GumboNode* root) {
    QList<const GumboNode*> stack{root};
    while (!stack.isEmpty()) {
        const GumboNode* node = stack.takeLast();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboElement& e = node->v.element;
        if (e.tag == GUMBO_TAG_META) {
            if (gumbo_get_attribute(&e.attributes, "charset"))
                return attribute(e, "charset").trimmed().toLatin1().toLower();
            if (attribute(e, "http-equiv").trimmed().compare("content-type", Qt::CaseInsensitive) ==
                0) {
                QByteArray found = charsetParameter(attribute(e, "content").toLatin1());
                if (!found.isEmpty()) return found;
            }
        }
        for (unsigned i = e.children.length; i > 0; --i)
            stack.append(static_cast<const GumboNode*>(e.children.data[i - 1]));
    }
    return {};
}

bool hasPrefix(QByteArrayView body, std::initializer_list<unsigned char> bytes) {
    if (body.size() < qsizetype(bytes.size())) return false;
    qsizetype i = 0;
    for (unsigned char b : bytes)
        if (static_cast<unsigned char>(body[i++]) != b) return false;
    return true;
}

PageText decodeWith(const QByteArray& body, qsizetype skip, const QString& charset) {
    QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    PageText page;
    page.html = decoder.decode(QByteArrayView(body).sliced(skip));
    page.encoding = QString::fromLatin1(decoder.name());
    return page;
}

} // namespace

QString canonicalCharset(QByteArrayView label) {
    const QByteArray lower = trimmedLower(label);
    if (lower.isEmpty()) return {};
    for (const Alias& alias : Aliases)
        if (lower == alias.label) return QString::fromLatin1(alias.charset);
    QStringDecoder decoder(lower.constData());
    return decoder.isValid() ? QString::fromLatin1(decoder.name()) : QString();
}

QByteArray charsetFromContentType(QByteArrayView contentType) {
    return charsetParameter(contentType);
}

QByteArray charsetFromMeta(QByteArrayView body) {
    // Read as Latin-1, the prefix is ASCII-compatible whatever the page's charset is, and
    // Gumbo finds the <meta> tags in it.
    const QByteArray head =
        QString::fromLatin1(body.first(qMin(body.size(), PrescanLength))).toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, head.constData(), head.size());
    QByteArray found = metaCharset(output->root);
    gumbo_destroy_output(&options, output);
    return found;
}

PageText decodePage(const QByteArray& body, const QByteArray& contentTypeHeader) {
    if (hasPrefix(body, {0xEF, 0xBB, 0xBF})) return decodeWith(body, 3, "UTF-8");
    if (hasPrefix(body, {0xFF, 0xFE})) return decodeWith(body, 2, "UTF-16LE");
    if (hasPrefix(body, {0xFE, 0xFF})) return decodeWith(body, 2, "UTF-16BE");

    QString charset = canonicalCharset(charsetFromContentType(contentTypeHeader));
    if (charset.isEmpty()) {
        charset = canonicalCharset(charsetFromMeta(body));
        // A page cannot declare itself UTF-16 from inside: browsers read it as UTF-8.
        if (charset.startsWith("UTF-16")) charset = "UTF-8";
    }
    if (charset.isEmpty()) charset = "windows-1252";
    return decodeWith(body, 0, charset);
}

/*
 * Writes form fields as the name=value text that a form submission carries. The charset overload
 * first converts each name and value from Windows-1252, then hands the list to the plain overload,
 * which joins the pairs and escapes them byte by byte. Field order is kept throughout.
 */
#include "testrun/formencode.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "files/cp1252.h"

namespace {

bool keptAsIs(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

} // namespace

QByteArray formEncode(const QByteArray& bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    // Three bytes per input byte is the worst case, when each one becomes "%XX".
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (keptAsIs(c)) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            // Where char is signed, a byte such as 0xE9 would be negative and index outside Hex;
            // as unsigned it gives "%E9".
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += Hex[byte >> 4];
            encoded += Hex[byte & 0x0F];
        }
    }
    return encoded;
}

QByteArray formEncode(const QList<FormField>& fields) {
    QByteArray encoded;
    for (const FormField& field : fields) {
        // Each field adds at least its "=", so the text is empty only before the first field, even
        // when names are empty.
        if (!encoded.isEmpty()) encoded += '&';
        encoded += formEncode(field.name) + '=' + formEncode(field.value);
    }
    return encoded;
}

QByteArray formEncode(const QList<FormField>& fields, const QByteArray& charset) {
    if (charset.isEmpty()) return formEncode(fields);
    // Qt names a charset it knows by its canonical name; anything else stays Windows-1252.
    if (!QStringEncoder(charset.constData()).isValid()) return formEncode(fields);
    // Conversion must precede escaping: with UTF-8 the byte 0xE9 becomes C3 A9, then "%C3%A9".
    QList<FormField> converted;
    converted.reserve(fields.size());
    for (const FormField& field : fields) {
        // A fresh encoder per text: an encoding error would otherwise stick to the next one.
        QStringEncoder name(charset.constData());
        QStringEncoder value(charset.constData());
        converted.append(
            {name.encode(fromCp1252(field.name)), value.encode(fromCp1252(field.value))});
    }
    return formEncode(converted);
}

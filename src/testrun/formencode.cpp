#include "testrun/formencode.h"

namespace {

bool keptAsIs(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

} // namespace

QByteArray formEncode(const QByteArray& bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (keptAsIs(c)) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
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
        if (!encoded.isEmpty()) encoded += '&';
        encoded += formEncode(field.name) + '=' + formEncode(field.value);
    }
    return encoded;
}

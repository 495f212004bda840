#include "net/addresses.h"

QByteArray wireAddress(const QString& typed) {
    QByteArray bytes = typed.toUtf8();
    if (const qsizetype hash = bytes.indexOf('#'); hash >= 0) bytes.truncate(hash);
    // The host is left to the network layer, which turns a name beyond ASCII into its
    // ASCII form; escaping it here would name another host.
    const qsizetype scheme = bytes.indexOf("://");
    qsizetype pathStart = scheme < 0 ? 0 : scheme + 3;
    while (pathStart < bytes.size() && bytes[pathStart] != '/' && bytes[pathStart] != '?')
        ++pathStart;
    QByteArray address = bytes.left(pathStart);
    // User name and password are never sent: they are the user's, not the engine's.
    if (const qsizetype at = address.lastIndexOf('@'); scheme >= 0 && at > scheme)
        address.remove(scheme + 3, at - scheme - 2);
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (qsizetype i = pathStart; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c <= 0x20 || c >= 0x7F) {
            address += '%';
            address += Hex[c >> 4];
            address += Hex[c & 0xF];
        } else {
            address += char(c);
        }
    }
    return address;
}

QByteArray refererFor(const QUrl& page) {
    return page.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
}

#include "files/cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {
constexpr const char* Codec = "windows-1252";
}

QString fromCp1252(QByteArrayView bytes) {
    // ASCII reads the same in Windows-1252; the converter (and the library behind it) is
    // only started for text that needs it.
    if (QtPrivate::isAscii(QLatin1StringView(bytes.data(), bytes.size())))
        return QString::fromLatin1(bytes.data(), bytes.size());
    // Every byte is one character of the basic plane, so one table made once by the
    // converter decodes any text; a converter per text is slow for long lists of names.
    static const std::array<char16_t, 256> table = [] {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        QStringDecoder decoder(Codec);
        const QString decoded = decoder.decode(all);
        std::array<char16_t, 256> map{};
        for (int b = 0; b < 256; ++b)
            map[b] = decoded.size() == 256 ? decoded[b].unicode() : char16_t(b);
        return map;
    }();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
    return text;
}

std::optional<QByteArray> toCp1252(const QString& text) {
    // The encoder's error flag sticks, so each text gets a fresh one.
    QStringEncoder encoder(Codec);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) return std::nullopt;
    return bytes;
}

QByteArray toCp1252Lossy(const QString& text) {
    if (auto whole = toCp1252(text)) return *whole;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        auto one = toCp1252(text.mid(i, length));
        bytes += one ? *one : QByteArray("?");
        i += length - 1;
    }
    return bytes;
}

#include "files/cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr const char* Codec = "windows-1252";
}

QString fromCp1252(const QByteArray& bytes) {
    QStringDecoder decoder(Codec);
    return decoder.decode(bytes);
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

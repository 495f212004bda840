/*
 * Converts between Windows-1252 bytes and QString in both directions. The strict conversion gives
 * nothing as soon as one character has no byte, while the lossy one puts a question mark in its
 * place.
 */
#include "files/cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, EveryByteValueRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = fromCp1252(all);
    // One UTF-16 unit for each byte, NUL and the unassigned values included, so no byte is dropped
    // or merged.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
    // Repeated one byte at a time, so that a failure names the byte.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        EXPECT_EQ(toCp1252(fromCp1252(one)), one) << "byte " << b;
    }
}

TEST(Cp1252, MapsTheCharactersThatDifferFromLatin1) {
    EXPECT_EQ(fromCp1252("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(fromCp1252("\x93quoted\x94"), QString(QChar(0x201C)) + "quoted" + QChar(0x201D));
    EXPECT_EQ(fromCp1252("caf\xE9"), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(toCp1252(QString(QChar(0x2122))), QByteArray("\x99"));
}

TEST(Cp1252, CharacterOutsideTheSetIsRefusedEachTime) {
    const QString greek = QString::fromUtf8("\xCE\xA9mega");
    EXPECT_EQ(toCp1252(greek), std::nullopt);
    // A later text is judged on its own, not on the last one's failure.
    EXPECT_EQ(toCp1252("plain"), QByteArray("plain"));
    EXPECT_EQ(toCp1252(greek), std::nullopt);
    EXPECT_EQ(toCp1252(QString::fromUtf8("a\xF0\x9F\x98\x80")), std::nullopt);
}

TEST(Cp1252, LossyConversionMarksEachMissingCharacter) {
    // The emoji takes two UTF-16 units but gets one mark, so five characters give five bytes.
    EXPECT_EQ(toCp1252Lossy(QString::fromUtf8("a\xCE\xA9\xC3\xA9\xF0\x9F\x98\x80z")),
              QByteArray("a?\xE9?z"));
    EXPECT_EQ(toCp1252Lossy("plain"), QByteArray("plain"));
}

} // namespace

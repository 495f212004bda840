/*
 * Splits names and labels into lower-case words and scores how well a phrase fits them, so that
 * differently written names can be compared. wordsOf makes the lists; phraseFit and hasAnyWord
 * compare them exactly, so their phrases must be in lower case already.
 */
#include "forms/matchtext.h"

QStringList wordsOf(const QString& text) {
    QStringList words;
    QString word;
    QChar previous;
    auto flush = [&] {
        if (!word.isEmpty()) words.append(word);
        word.clear();
    };
    for (QChar ch : text) {
        if (ch.isLetter()) {
            // camelCase starts a word at an upper-case letter after a lower-case one
            if (ch.isUpper() && previous.isLower()) flush();
            // A letter after a digit starts a word as well: "address2line" gives "address", "2",
            // "line".
            if (!word.isEmpty() && word.back().isDigit()) flush();
            word += ch.toLower();
        } else if (ch.isDigit()) {
            if (!word.isEmpty() && !word.back().isDigit()) flush();
            word += ch;
        } else {
            flush();
        }
        // The character as written, since `word` holds lower case and could not show a change of
        // case.
        previous = ch;
    }
    flush();
    return words;
}

double phraseFit(const QStringList& phrase, const QString& phraseJoined, const QStringList& words,
                 const QString& joined) {
    if (phrase.isEmpty() || words.isEmpty()) return 0;
    // Most texts hold none of a phrase: lengths rule out the costlier comparisons first.
    if (joined.size() < phraseJoined.size()) return 0;
    // Word breaks do not count here: "e-mail" fits "email" with 1.
    if (joined.size() == phraseJoined.size() && joined == phraseJoined) return 1;
    const qsizetype n = phrase.size();
    for (qsizetype i = 0; i + n <= words.size(); ++i) {
        bool same = true;
        for (qsizetype k = 0; k < n && same; ++k)
            same = words[i + k] == phrase[k];
        if (same) {
            const qsizetype extra = words.size() - n;
            // One extra word gives 0.76, two give 0.70; from seven on, the floor of 0.45 holds.
            return qMax(0.45, 0.82 - 0.06 * double(extra));
        }
    }
    // Names written together: "siteurl", "youremail", "contactname".
    if (words.size() == 1 && phraseJoined.size() >= 4 && joined.size() <= 24 &&
        joined.contains(phraseJoined))
        return qMax(0.5, 0.8 - 0.03 * double(joined.size() - phraseJoined.size()));
    return 0;
}

bool hasAnyWord(const QStringList& words, std::initializer_list<const char*> wanted) {
    for (const char* w : wanted)
        if (words.contains(QLatin1StringView(w))) return true;
    return false;
}

#pragma once
// Words of control names and labels, as the field and category matching compares them.

#include <QString>
#include <QStringList>

#include <initializer_list>

// Lowercase words of a name or a text: "OWNER_EMAIL", "ownerEmail", "f[owner-email]" and
// "Owner e-mail:" all give words that match "owner email".
QStringList wordsOf(const QString& text);

// How well a phrase of words fits a text's words, 0 to 1: 1 when they are the same, less
// when the phrase stands among other words; 0 when it is not there. A text of one word
// also holds a phrase written together in it ("siteurl", "youremail"). `phraseJoined` and
// `joined` are the words written together, as join(QString()) gives them.
double phraseFit(const QStringList& phrase, const QString& phraseJoined, const QStringList& words,
                 const QString& joined);

// Whether any of `wanted` is among `words` (as wordsOf gives them).
bool hasAnyWord(const QStringList& words, std::initializer_list<const char*> wanted);

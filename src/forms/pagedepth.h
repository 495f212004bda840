#pragma once
// How deeply a page nests its elements, judged from its text before the parser sees it. The
// parser's cost grows with the square of the depth and it frees its tree recursively, so a
// page nested deeper than any real page is refused before it can stall or crash the reader.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

struct NestingEstimate {
    int depth = 0;   // the most elements open at once, never fewer than the parser will have
    qint64 work = 0; // the open elements summed over every tag: what the parser's scope
                     // look-ups will cost
};

// Reads the page's tags as the parser's tokenizer would and follows the parser's rules for
// the elements a tag closes, erring towards more depth. Stops once `stopAtDepth` is passed.
NestingEstimate estimateNesting(QByteArrayView utf8, int stopAtDepth);
NestingEstimate estimateNesting(QStringView html, int stopAtDepth);

// Real pages stay far below these: a few dozen levels, and a few million steps for the
// largest pages read.
inline constexpr int MaxPageDepth = 4000;
inline constexpr qint64 MaxPageNestingWork = 200'000'000;

// Why the page is too deeply nested to be read, or empty when it can be read.
QString nestingProblem(QByteArrayView utf8);
QString nestingProblem(QStringView html);

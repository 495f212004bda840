#pragma once
// Where a page's head begins, as the HTML parser reads the page.

#include <QByteArray>

// The byte offset at which the head element's content starts: just after its start tag, or
// where the parser opened the head itself for a page that has no head tag. Markup in a
// comment or a script, or a ">" in an attribute, cannot move it. 0 for a page in which the
// parser opens no head before the end (an empty page).
qsizetype headContentOffset(const QByteArray& page);

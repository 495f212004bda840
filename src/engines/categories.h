#pragma once
// The fixed table of 143 site categories, their indexes and their boxes on the editor.

#include <QByteArray>

namespace Categories {

constexpr int Count = 143;

// The category name of an index from 0 to 142, exactly as sites name it.
QByteArray name(int index);

// The object name of the editor's box for an index ("Edit9" for index 0, ...).
const char* boxName(int index);

// The index whose name equals `name` exactly, or 0 when none does.
int indexOf(const QByteArray& name);

// The key under which a translation is stored: the index in decimal ("0" to "142").
QByteArray keyText(int index);

} // namespace Categories

/*
 * Supplies the starting key texts, key1 at index 0 through key18.
 */
#include "sites/testsite.h"

std::array<QByteArray, 18> Tform1::initialKeys() {
    std::array<QByteArray, 18> keys;
    for (int i = 0; i < 18; ++i)
        keys[i] = "key" + QByteArray::number(i + 1);
    return keys;
}

#pragma once
// What directory scripts call each standard field: the one table the field matching reads.

#include <span>

#include "engines/enginefile.h"

// A phrase in lowercase words, UTF-8 ("owner email", "straße"); phrases written together
// ("siteurl") are found inside one-word names as well.
struct FieldPhrase {
    const char* words;
    int weight; // how surely the phrase means the field, 1 to 100; below 0 it only lowers
                // the score of a control that has it ("meta" for the description)
};

struct FieldSynonyms {
    StandardField field;
    std::span<const FieldPhrase> phrases;
    std::span<const char* const> never; // a control with one of these is never the field
};

// One entry per standard field, in StandardField order.
std::span<const FieldSynonyms> fieldSynonyms();

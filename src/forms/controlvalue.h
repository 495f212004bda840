#pragma once
// The values a browser gives form controls: each input type cleans its value its own way.

#include <QString>

struct InputAttributes {
    bool multiple = false; // email: a list of addresses
    QString min, max;
};

// The value an input of `type` starts with, from its value attribute: text boxes lose line
// breaks, url and email boxes also the spaces around, a number that is none becomes empty,
// a range is kept within its bounds, a colour is "#rrggbb" in lowercase, a date or
// time that is none becomes empty.
QString sanitizedInputValue(const QString& type, const QString& value,
                            const InputAttributes& attributes);

// "application/x-www-form-urlencoded", "multipart/form-data" or "text/plain" for an enctype
// attribute; any other value reads as the first.
QString enctypeKeyword(const QString& value);

// An HTML non-negative integer: leading spaces skipped, digits read up to the first other
// character ("3px" is 3). `ok` is false when no digit starts it.
int parseNonNegativeInteger(const QString& text, bool* ok);

// Leading and trailing ASCII whitespace removed, runs of it inside made one space.
QString collapseAsciiWhitespace(const QString& text);

bool isValidFloatingPointNumber(const QString& text);

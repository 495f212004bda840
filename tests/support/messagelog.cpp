/*
 * Answers message boxes while a MessageLog lives, keeping a copy of each; the destructor leaves no
 * answerer, so two logs must not overlap.
 */
#include "messagelog.h"

MessageLog::MessageLog(bool answerYes) : answerYes_(answerYes) {
    Messages::setAnswerer([this](const Messages::Box& box) {
        boxes_.append(box);
        return answerYes_;
    });
}

MessageLog::~MessageLog() {
    Messages::setAnswerer(nullptr);
}

QStringList MessageLog::texts() const {
    QStringList result;
    for (const auto& box : boxes_)
        result.append(box.text);
    return result;
}

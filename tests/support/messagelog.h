#pragma once
// Answers the program's message boxes in tests and remembers what they said.

#include <QList>
#include <QString>

#include "shell/messages.h"

class MessageLog {
  public:
    // Installs itself as the answerer; questions are answered with `answerYes`.
    explicit MessageLog(bool answerYes = true);
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void answerQuestionsWith(bool yes) { answerYes_ = yes; }
    const QList<Messages::Box>& boxes() const { return boxes_; }
    QStringList texts() const;
    void clear() { boxes_.clear(); }

  private:
    QList<Messages::Box> boxes_;
    bool answerYes_;
};

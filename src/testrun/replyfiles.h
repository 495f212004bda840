#pragma once
// The files a reply is written to, for the web browser or to keep it out of memory: their
// names, and those that earlier runs left behind after a crash or a kill.

#include <QDateTime>
#include <QString>

// The template for QTemporaryFile in `folder`: "engbldr-reply-XXXXXX.html".
QString replyFileTemplate(const QString& folder);
// Where the exchange keeps a reply body out of memory: "engbldr-reply-XXXXXX.body".
QString replyBodyFileTemplate(const QString& folder);

// A file older than this is no longer read by the browser it was handed to; a younger one
// may belong to another copy of the program that runs now.
constexpr qint64 StaleReplyFileSeconds = 10 * 60;

// Removes the reply files in `folder` that earlier runs left: only plain files named as the
// templates above name them, owned by this user and last written StaleReplyFileSeconds
// or more before `now`. Returns how many were removed.
int removeStaleReplyFiles(const QString& folder, const QDateTime& now);

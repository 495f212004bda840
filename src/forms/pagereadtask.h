#pragma once
// Reads add pages on threads of their own, so that no page, however large or deep, stalls
// the window that asked. The answer comes back as a future; watch it with a QFutureWatcher
// in the asking thread, and drop the watcher to stop waiting.

#include <QByteArray>
#include <QFuture>
#include <QUrl>

#include "forms/pagereader.h"

// Reads the page as readPage does, with the proposal for the form the review opens with.
// A future cancelled before its turn reads nothing.
QFuture<PageReading> readPageInBackground(QByteArray body, QByteArray contentType,
                                          QUrl finalUrl);

// As readPageInBackground, with the review's lists of that form made there too.
QFuture<PageReading> readPageForReview(QByteArray body, QByteArray contentType, QUrl finalUrl);

// Frees a reading on a reader thread: a page of 100,000 forms takes a while to free.
void releaseInBackground(PageReading reading);

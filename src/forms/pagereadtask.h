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

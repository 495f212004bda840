/*
 * Turns connection bytes into a status, headers and a body, with a state machine that can pause at
 * any byte until the next feed(). New bytes join pending_; readHead() takes lines from it up to
 * the blank line, where startBody() picks the framing, and readBody() then hands out what is
 * there. The caller must report the end of the connection through endOfConnection(), since a body
 * without a length is complete only then.
 */
#include "net/replyparser.h"

namespace {

// Chunk size lines and trailers are short; a longer one is not a chunked body.
constexpr qsizetype MaxChunkLineBytes = 4096;
constexpr QByteArrayView VersionPrefix = "HTTP/1.";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// What the reply began with, fit to be quoted in a message: printable ASCII, at most a line.
QString quoteStart(QByteArrayView bytes) {
    constexpr qsizetype Shown = 40;
    QString text;
    for (qsizetype i = 0; i < bytes.size() && i < Shown; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') break;
        text += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar(u'?');
    }
    if (bytes.size() > Shown && !text.endsWith(u'?')) text += QStringLiteral("...");
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

} // namespace

// One call may bring the end of the head and the start of the body, so the state is tested again
// after readHead().
QByteArray ReplyParser::feed(QByteArrayView bytes) {
    if (state_ == State::Done || state_ == State::Broken) return {};
    pending_.append(bytes);
    if (state_ == State::Head) readHead();
    QByteArray body;
    if (state_ == State::Body) body = readBody();
    // Read bytes are at first just skipped by index. The buffer is emptied once everything is
    // read, or shortened when more than 64 KiB lie behind the index, so small pieces do not move
    // the rest on every call.
    if (pendingStart_ == pending_.size()) {
        pending_.clear();
        pendingStart_ = 0;
    } else if (pendingStart_ > MaxHeadBytes) {
        pending_.remove(0, pendingStart_);
        pendingStart_ = 0;
    }
    return body;
}

// A body with a length or chunks that is still in State::Body was cut short, and an unfinished
// head is incomplete too: both give false.
bool ReplyParser::endOfConnection() {
    if (state_ == State::Body && framing_ == Framing::ToClose) state_ = State::Done;
    return state_ == State::Done;
}

QByteArray ReplyParser::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers_)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

void ReplyParser::breakWith(const QString& reason) {
    state_ = State::Broken;
    brokenReason_ = reason;
}

// False means that no line break has come yet or that the line is over the limit. pendingStart_
// then stays put, so the caller can measure what waits and tell the two apart. The limit counts a
// final CR but not the LF.
bool ReplyParser::takeLine(QByteArray& line, qsizetype limit) {
    const qsizetype end = pending_.indexOf('\n', pendingStart_);
    if (end < 0 || end - pendingStart_ > limit) return false;
    line = pending_.mid(pendingStart_, end - pendingStart_);
    if (line.endsWith('\r')) line.chop(1);
    pendingStart_ = end + 1;
    return true;
}

void ReplyParser::readHead() {
    while (state_ == State::Head) {
        if (!haveStatus_) {
            // A stray blank line before the status line is tolerated, as browsers do.
            while (pendingStart_ < pending_.size() &&
                   (pending_[pendingStart_] == '\r' || pending_[pendingStart_] == '\n'))
                head_ += pending_[pendingStart_++];
            // Decided on the first bytes: a reply that is not HTTP may never send a line break.
            const QByteArrayView start =
                QByteArrayView(pending_)
                    .sliced(pendingStart_)
                    .first(qMin(pending_.size() - pendingStart_, VersionPrefix.size()));
            // The prefix is tested against the bytes, not the reverse, so "HT" or no bytes at all
            // pass and wait for more, while "<html>" breaks at once.
            if (!VersionPrefix.startsWith(start)) {
                breakWith(QStringLiteral("it begins with %1")
                              .arg(quoteStart(QByteArrayView(pending_).sliced(pendingStart_))));
                return;
            }
        }
        const qsizetype before = pendingStart_;
        QByteArray line;
        if (!takeLine(line, MaxHeadBytes - head_.size())) {
            if (head_.size() + pending_.size() - pendingStart_ > MaxHeadBytes)
                breakWith(
                    QStringLiteral("its header is larger than %1 KiB").arg(MaxHeadBytes / 1024));
            return;
        }
        head_ += QByteArrayView(pending_).sliced(before, pendingStart_ - before);
        // takeLine() leaves the LF out of its limit, so this can still trip: with 65,530 bytes in
        // head_, a line of 6 bytes is taken and its LF makes 65,537, one over.
        if (head_.size() > MaxHeadBytes) {
            breakWith(QStringLiteral("its header is larger than %1 KiB").arg(MaxHeadBytes / 1024));
            return;
        }
        if (!haveStatus_) {
            if (!readStatusLine(line))
                breakWith(QStringLiteral("its status line is %1").arg(quoteStart(line)));
        } else if (!readHeaderLine(line)) {
            breakWith(QStringLiteral("a header line is %1").arg(quoteStart(line)));
        }
    }
}

bool ReplyParser::readStatusLine(const QByteArray& line) {
    // HTTP/1.x SP 3DIGIT [SP reason]
    const qsizetype codeAt = VersionPrefix.size() + 2;
    // In "HTTP/1.1 200 OK" the version digit is at 7, the space at 8 and the code at 9 to 11, so
    // codeAt is 9 and the reason starts at 13. A line that ends after the code has an empty
    // reason.
    if (line.size() < codeAt + 3 || !line.startsWith(VersionPrefix) ||
        !isDigit(line[VersionPrefix.size()]) || line[codeAt - 1] != ' ')
        return false;
    for (qsizetype i = codeAt; i < codeAt + 3; ++i)
        if (!isDigit(line[i])) return false;
    if (line.size() > codeAt + 3 && line[codeAt + 3] != ' ') return false;
    statusCode_ = line.mid(codeAt, 3).toInt();
    reason_ = line.mid(codeAt + 4);
    haveStatus_ = true;
    headers_.clear();
    return true;
}

bool ReplyParser::readHeaderLine(const QByteArray& line) {
    if (line.isEmpty()) {
        // An interim reply (100 Continue and the like) precedes the real one.
        if (statusCode_ >= 100 && statusCode_ < 200 && statusCode_ != 101) {
            // The state is still Head, so readHead() goes round again and expects another status
            // line, which clears the interim headers. A 101 is not skipped: it goes on to
            // startBody().
            haveStatus_ = false;
            return true;
        }
        startBody();
        return true;
    }
    if (line[0] == ' ' || line[0] == '\t') {
        // An old-style continuation of the previous header's value.
        if (headers_.isEmpty()) return false;
        headers_.last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;
    const QByteArray name = line.left(colon);
    // Bytes from 0x80 up are refused whether char is signed or not: a negative value meets the
    // first test, a large one the second.
    for (char c : name)
        if (c <= ' ' || c >= 0x7F) return false;
    headers_.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

// The order of the tests matters. A 204 or 304 has no body whatever its headers say, and
// Transfer-Encoding wins over Content-Length. Only the last coding decides: "gzip, chunked" is
// read by chunks, and the body handed out is still gzipped.
void ReplyParser::startBody() {
    state_ = State::Body;
    const QByteArray transferEncoding = header("Transfer-Encoding").trimmed().toLower();
    const QByteArray contentLength = header("Content-Length").trimmed();
    if (statusCode_ == 204 || statusCode_ == 304) {
        framing_ = Framing::None;
        state_ = State::Done;
    } else if (!transferEncoding.isEmpty()) {
        framing_ = transferEncoding.split(',').last().trimmed() == "chunked" ? Framing::Chunked
                                                                             : Framing::ToClose;
        chunkStep_ = ChunkStep::Size;
    } else if (!contentLength.isEmpty()) {
        bool ok = !contentLength.isEmpty();
        // toLongLong() alone would accept a sign, as in "-5", so the digits are checked first; it
        // still clears `ok` for a number too large for 64 bits.
        for (char c : contentLength)
            ok = ok && isDigit(c);
        remaining_ = ok ? contentLength.toLongLong(&ok) : 0;
        if (!ok) {
            breakWith(QStringLiteral("its Content-Length is %1").arg(quoteStart(contentLength)));
            return;
        }
        framing_ = Framing::Length;
        if (remaining_ == 0) state_ = State::Done;
    } else {
        framing_ = Framing::ToClose;
    }
}

QByteArray ReplyParser::readBody() {
    const qsizetype available = pending_.size() - pendingStart_;
    switch (framing_) {
    case Framing::Chunked:
        return readChunked();
    case Framing::Length: {
        const qsizetype take = qsizetype(qMin<qint64>(remaining_, available));
        QByteArray body = pending_.mid(pendingStart_, take);
        pendingStart_ += take;
        remaining_ -= take;
        if (remaining_ == 0) state_ = State::Done;
        return body;
    }
    case Framing::ToClose: {
        QByteArray body = pending_.mid(pendingStart_);
        pendingStart_ = pending_.size();
        return body;
    }
    case Framing::None:
        break;
    }
    return {};
}

// For "5", "hello", "0" and a blank line, each ended by CR LF, the steps run Size, Data (5 bytes
// copied), DataEnd (the empty rest of that line), Size, Trailer, Done. Body bytes read before a
// framing error are still returned.
QByteArray ReplyParser::readChunked() {
    QByteArray body;
    QByteArray line;
    while (state_ == State::Body) {
        if (chunkStep_ == ChunkStep::Data) {
            const qsizetype take =
                qsizetype(qMin<qint64>(remaining_, pending_.size() - pendingStart_));
            body += QByteArrayView(pending_).sliced(pendingStart_, take);
            pendingStart_ += take;
            remaining_ -= take;
            if (remaining_ > 0) break;
            chunkStep_ = ChunkStep::DataEnd;
            continue;
        }
        if (!takeLine(line, MaxChunkLineBytes)) {
            if (pending_.size() - pendingStart_ > MaxChunkLineBytes)
                breakWith(QStringLiteral("a chunk of its body has no valid size line"));
            break;
        }
        switch (chunkStep_) {
        case ChunkStep::Size: {
            const qsizetype extension = line.indexOf(';');
            const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
            // Fifteen hex digits are at most 60 bits, so the size fits a qint64. A signed size
            // such as "-5" does parse and is caught by the test for a negative value.
            bool ok = !size.isEmpty() && size.size() <= 15;
            remaining_ = ok ? size.toLongLong(&ok, 16) : 0;
            if (!ok || remaining_ < 0) {
                breakWith(QStringLiteral("a chunk size of its body is %1").arg(quoteStart(line)));
                break;
            }
            chunkStep_ = remaining_ == 0 ? ChunkStep::Trailer : ChunkStep::Data;
            break;
        }
        case ChunkStep::DataEnd:
            if (!line.isEmpty()) {
                breakWith(QStringLiteral("a chunk of its body is longer than its size says"));
                break;
            }
            chunkStep_ = ChunkStep::Size;
            break;
        case ChunkStep::Trailer:
            if (line.isEmpty()) state_ = State::Done;
            break;
        case ChunkStep::Data:
            break;
        }
    }
    return body;
}

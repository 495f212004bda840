#pragma once
// Reads an HTTP/1.1 reply as its bytes come off the connection: the status line, the
// headers, then the body by its length, by its chunks or up to the end of the connection.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

class ReplyParser {
  public:
    enum class State {
        Head,   // status line and headers still coming
        Body,   // the head is complete; body bytes follow
        Done,   // the reply is complete
        Broken, // the bytes are not an HTTP/1.x reply; brokenReason() says why
    };

    // A head larger than this is not taken for a reply.
    static constexpr qsizetype MaxHeadBytes = 64 * 1024;

    // Reads `bytes` and returns the body bytes among them, chunk framing removed. Bytes after
    // the end of the reply are ignored.
    QByteArray feed(QByteArrayView bytes);
    // The connection has ended: a body that runs to the end of the connection is complete
    // now. True when the reply was complete.
    bool endOfConnection();

    State state() const { return state_; }
    QString brokenReason() const { return brokenReason_; }
    // Every byte received before the body, interim 1xx replies included.
    const QByteArray& head() const { return head_; }
    int statusCode() const { return statusCode_; }
    const QByteArray& reasonPhrase() const { return reason_; }
    // The first header of this name, any letter case; empty when there is none.
    QByteArray header(QByteArrayView name) const;
    // Every header in the order received, names as sent.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }

  private:
    enum class Framing { None, Length, Chunked, ToClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    void readHead();
    bool takeLine(QByteArray& line, qsizetype limit);
    bool readStatusLine(const QByteArray& line);
    bool readHeaderLine(const QByteArray& line);
    void startBody();
    QByteArray readBody();
    QByteArray readChunked();
    void breakWith(const QString& reason);

    State state_ = State::Head;
    QByteArray pending_; // received bytes not yet read
    qsizetype pendingStart_ = 0;
    QByteArray head_;
    bool haveStatus_ = false;
    int statusCode_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    Framing framing_ = Framing::None;
    qint64 remaining_ = 0; // of the body by length, or of the current chunk
    ChunkStep chunkStep_ = ChunkStep::Size;
    QString brokenReason_;
};

#pragma once
// The pane that shows an engine's reply as a web page, without running anything of it.

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class ReplyViewer : public QTextBrowser {
    Q_OBJECT
  public:
    explicit ReplyViewer(QWidget* parent = nullptr);
    ~ReplyViewer() override;

    void clearPage();
    // Shows the body exactly as received. Relative links and images resolve against baseUrl.
    void showReply(const QByteArray& body, const QByteArray& contentTypeHeader,
                   const QUrl& baseUrl);

    // The text of a reply: by the charset of the header, else the page's own, else
    // Windows-1252. A byte-order mark outranks both.
    static QString decodeReply(const QByteArray& body, const QByteArray& contentTypeHeader);

    // Shown in place of an image while it loads and for any image that is not fetched.
    static QImage placeholderImage();

  protected:
    QVariant loadResource(int type, const QUrl& name) override;

  private:
    void openLink(const QUrl& link);
    void startImageLoad(const QUrl& url);
    void imageArrived(QNetworkReply* reply);
    void abortImageLoads();

    QNetworkAccessManager* network_;
    QUrl baseUrl_;
    // Every image asked for on this page; a null image marks one that could not be had.
    QHash<QUrl, QImage> images_;
    QHash<QNetworkReply*, QUrl> loading_;
};

#pragma once
// The pane that shows an engine's reply as a web page, without running anything of it.

#include <QHash>
#include <QImage>
#include <QList>
#include <QTextBrowser>
#include <QUrl>

class PageFetch;

class ReplyViewer : public QTextBrowser {
    Q_OBJECT
  public:
    explicit ReplyViewer(QWidget* parent = nullptr);
    ~ReplyViewer() override;

    // The most of a reply that the page shows: laying out more would hold up the window.
    // A longer reply shows its beginning and says so; the whole reply stays with the caller.
    static constexpr qsizetype PageBytes = 64 * 1024;
    // A run of text without a break opportunity gets one after this many characters, an
    // invisible one, so that the layout need not search the whole run at every line.
    static constexpr int LongestRun = 100;
    // Images load over at most this many connections at once, as a browser's do.
    static constexpr int ImageConnections = 6;

    void clearPage();
    // Shows the body exactly as received, up to PageBytes, decoded as every page is read.
    // Relative links and images resolve against baseUrl.
    void showReply(const QByteArray& body, const QByteArray& contentTypeHeader,
                   const QUrl& baseUrl);

    // Shown in place of an image while it loads and for any image that is not fetched.
    static QImage placeholderImage();

  protected:
    QVariant loadResource(int type, const QUrl& name) override;
    // Copies what was selected without the invisible breaks added to long runs.
    QMimeData* createMimeDataFromSelection() const override;

  private:
    void noteCutOff(qsizetype shownBytes, qsizetype wholeBytes);
    void openLink(const QUrl& link);
    void startImageLoad(const QUrl& url);
    void imageArrived(PageFetch* fetch, bool fetched);
    void abortImageLoads();

    QUrl baseUrl_;
    // Every image asked for on this page; a null image marks one that could not be had.
    QHash<QUrl, QImage> images_;
    QHash<PageFetch*, QUrl> loading_;
    // Images beyond the connections open at once wait their turn, as in a browser.
    QList<QUrl> waiting_;
};

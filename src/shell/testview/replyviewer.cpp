#include "shell/testview/replyviewer.h"

#include <QFontDatabase>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>

#include "forms/pagedecode.h"
#include "net/pagefetch.h"
#include "shell/browser.h"
#include "shell/messages.h"

namespace {

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QImage decodeDataImage(const QUrl& url) {
    const QByteArray text = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) return {};
    const QByteArray header = text.left(comma).toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    const QByteArray bytes = header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
    return QImage::fromData(bytes);
}

// The invisible break that lets a long run of text wrap without changing what it says.
constexpr char16_t ZeroWidthSpace = u'\u200B';

// Where a page cut at `limit` bytes ends: before the last tag or line that the cut would
// split, so the part shown is whole markup, unless that would lose most of it.
qsizetype pageEnd(const QByteArray& body, qsizetype limit) {
    if (body.size() <= limit) return body.size();
    const qsizetype tag = body.lastIndexOf('<', limit);
    const qsizetype line = body.lastIndexOf('\n', limit);
    const qsizetype end = qMax(tag, line);
    return end > limit / 2 ? end : limit;
}

// Text runs of the markup longer than ReplyViewer::LongestRun get a zero-width space, so
// the layout's search for a break stays short. Tags and character references are kept whole.
QString breakLongRuns(const QString& html) {
    QString out;
    out.reserve(html.size() + html.size() / ReplyViewer::LongestRun);
    int run = 0;
    bool inTag = false;
    bool inReference = false;
    for (const QChar c : html) {
        out += c;
        if (inTag) {
            inTag = c != u'>';
            continue;
        }
        if (c == u'<') {
            inTag = true;
            run = 0;
            continue;
        }
        if (c == u'&')
            inReference = true;
        else if (inReference && (c == u';' || c.isSpace()))
            inReference = false;
        if (c.isSpace()) {
            run = 0;
        } else if (++run >= ReplyViewer::LongestRun && !inReference) {
            out += ZeroWidthSpace;
            run = 0;
        }
    }
    return out;
}

} // namespace

ReplyViewer::ReplyViewer(QWidget* parent) : QTextBrowser(parent) {
    // No history and no navigation: a click hands the link to the browser.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Selectable by mouse like a web page, without a blinking text cursor in it.
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setAccessibleName(QStringLiteral("Engine reply"));

    QPalette page = palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, Qt::black);
    setPalette(page);

    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Times New Roman")))
        document()->setDefaultFont(QFont(QStringLiteral("Times New Roman")));
    if (families.contains(QStringLiteral("Courier New")))
        document()->setDefaultStyleSheet(QStringLiteral(
            "pre, code, tt, kbd, samp, xmp, listing { font-family: 'Courier New'; }"));

    connect(this, &QTextBrowser::anchorClicked, this, &ReplyViewer::openLink);
}

ReplyViewer::~ReplyViewer() {
    abortImageLoads();
}

void ReplyViewer::clearPage() {
    abortImageLoads();
    images_.clear();
    baseUrl_ = QUrl();
    clear();
    document()->setBaseUrl(QUrl());
}

void ReplyViewer::showReply(const QByteArray& body, const QByteArray& contentTypeHeader,
                            const QUrl& baseUrl) {
    clearPage();
    baseUrl_ = baseUrl;
    document()->setBaseUrl(baseUrl);
    const qsizetype shown = pageEnd(body, PageBytes);
    setHtml(breakLongRuns(decodePage(body.first(shown), contentTypeHeader).html));
    document()->setBaseUrl(baseUrl);
    if (shown < body.size()) noteCutOff(shown, body.size());
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void ReplyViewer::noteCutOff(qsizetype shownBytes, qsizetype wholeBytes) {
    const QLocale locale(QLocale::English);
    const QString note =
        QStringLiteral("The reply is %1 bytes long; this page shows its first %2 bytes. The "
                       "rest is in the raw reply, which is kept whole.")
            .arg(locale.toString(wholeBytes), locale.toString(shownBytes));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    // The page's first block moves down whole, with its own formats.
    cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
    cursor.movePosition(QTextCursor::Start);
    QTextCharFormat noteFormat;
    noteFormat.setFontItalic(true);
    noteFormat.setForeground(QColor(128, 0, 0));
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.insertText(note, noteFormat);
}

QMimeData* ReplyViewer::createMimeDataFromSelection() const {
    QMimeData* data = QTextBrowser::createMimeDataFromSelection();
    if (data->hasText()) {
        QString text = data->text();
        data->setText(text.remove(ZeroWidthSpace));
    }
    if (data->hasHtml()) {
        QString html = data->html();
        data->setHtml(html.remove(ZeroWidthSpace));
    }
    return data;
}

QImage ReplyViewer::placeholderImage() {
    static const QImage placeholder = [] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(0, 0, 15, 15);
        return image;
    }();
    return placeholder;
}

QVariant ReplyViewer::loadResource(int type, const QUrl& name) {
    // Qt would read local files for anything answered with an empty value: style sheets and
    // other resources of the page get an empty text, images a placeholder at the least.
    if (type != QTextDocument::ImageResource) return QVariant(QString());

    const QUrl url = baseUrl_.resolved(name);
    const auto known = images_.constFind(url);
    if (known != images_.constEnd()) return known->isNull() ? placeholderImage() : *known;

    if (url.scheme().compare(u"data", Qt::CaseInsensitive) == 0) {
        const QImage image = decodeDataImage(url);
        images_.insert(url, image);
        return image.isNull() ? placeholderImage() : image;
    }
    images_.insert(url, QImage());
    if (isWebScheme(url)) startImageLoad(url);
    return placeholderImage();
}

void ReplyViewer::startImageLoad(const QUrl& url) {
    if (loading_.size() >= ImageConnections) {
        waiting_.append(url);
        return;
    }
    auto* fetch = new PageFetch(this);
    loading_.insert(fetch, url);
    connect(fetch, &PageFetch::fetched, this, [this, fetch] { imageArrived(fetch, true); });
    connect(fetch, &PageFetch::failed, this, [this, fetch] { imageArrived(fetch, false); });
    fetch->start(url, nullptr);
}

void ReplyViewer::imageArrived(PageFetch* fetch, bool fetched) {
    fetch->disconnect(this);
    fetch->deleteLater();
    const QUrl url = loading_.take(fetch);
    if (!waiting_.isEmpty()) startImageLoad(waiting_.takeFirst());
    if (!fetched) return;
    const QImage image = QImage::fromData(fetch->page().body);
    if (image.isNull()) return;
    images_.insert(url, image);
    // The document holds the placeholder for this address; swap it and lay out anew.
    document()->addResource(QTextDocument::ImageResource, url, image);
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

void ReplyViewer::abortImageLoads() {
    waiting_.clear();
    const auto fetches = loading_.keys();
    loading_.clear();
    for (PageFetch* fetch : fetches) {
        fetch->disconnect(this);
        fetch->cancel();
        fetch->deleteLater();
    }
}

void ReplyViewer::openLink(const QUrl& link) {
    if (link.isRelative() && link.path().isEmpty() && !link.hasQuery() && link.hasFragment()) {
        scrollToAnchor(link.fragment());
        return;
    }
    const QUrl target = baseUrl_.resolved(link);
    const QString scheme = target.scheme().toLower();
    // Only addresses a browser opens as pages; a script or a local file is never started.
    if (!isWebScheme(target) && scheme != u"mailto") return;
    if (!Browser::open(target))
        Messages::show(this, QStringLiteral("Couldn't launch default browser"));
}

// The reply viewer: decoding, exact text, images by address, and links handed to the browser.
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "messagelog.h"
#include "shell/browser.h"
#include "shell/testview/replyviewer.h"
#include "testserver.h"

namespace {

// Gives the reply viewer bytes, a content type and a page address through showReply, then looks at
// the outcome from outside: plain text, painted pixels, images held by the document, or the
// address passed on after a mouse click. Pictures are drawn here in plain colours, so a colour
// found on the screen tells which image was loaded. Web images arrive while events are processed,
// so tests that need them wait up to this many milliseconds. Tests that click a link replace the
// process-wide browser opener and put it back after the click.
constexpr int WaitMs = 15000;

// PNG keeps colours exactly, so the pixels painted later can be compared for equality. The side of
// 24 pixels is what the size checks on the painted area expect.
QByteArray png(const QColor& colour) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Where the viewer paints this colour now; an empty rectangle when nowhere.
QRect areaOf(ReplyViewer& viewer, const QColor& colour) {
    // Grabs the viewport as it would be painted now, including any layout still due. The matching
    // pixels are united into one bounding rectangle, so two separate patches of the same colour
    // would come back as a single area with the gap included.
    const QImage picture = viewer.viewport()->grab().toImage();
    QRect area;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == colour) area |= QRect(x, y, 1, 1);
    return area;
}

bool shows(ReplyViewer& viewer, const QColor& colour) {
    return !areaOf(viewer, colour).isEmpty();
}

struct CharsetCase {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    const char* text; // UTF-8
};

// GoogleTest finds this function through the type's namespace and uses it to describe the
// parameter, which gives the case name in place of a dump of the structure's bytes.
void PrintTo(const CharsetCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplyViewerCharset : public testing::TestWithParam<CharsetCase> {};

TEST_P(ReplyViewerCharset, DecodesByHeaderThenMetaThenWindows1252) {
    ReplyViewer viewer;

    // The address plays no part in the decoding, and nothing is fetched from it, as these pages
    // hold no images.
    viewer.showReply(GetParam().body, GetParam().contentType, QUrl("http://engine.example/add"));

    EXPECT_EQ(viewer.toPlainText().toStdString(), GetParam().text);
}

// The bytes are chosen so that a wrong charset shows. C3 A9 is one accented letter in UTF-8 but
// two characters in Windows-1252, and a lone E9 is not valid UTF-8. Byte 80 is the euro sign in
// Windows-1252 and a control character in true Latin-1, which proves that the ISO-8859-1 label is
// read as Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Charsets, ReplyViewerCharset,
    testing::Values(
        CharsetCase{"Header", "text/html; charset=utf-8", "<p>caf\xC3\xA9</p>", "café"},
        CharsetCase{"QuotedHeader", "text/html; Charset=\"UTF-8\"", "<p>caf\xC3\xA9</p>", "café"},
        CharsetCase{"MetaCharset", "text/html",
                    "<html><head><meta charset=\"utf-8\"></head><body>caf\xC3\xA9</body></html>",
                    "café"},
        CharsetCase{"MetaHttpEquiv", "",
                    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=UTF-8\"></head><body>caf\xC3\xA9</body></html>",
                    "café"},
        CharsetCase{"HeaderBeatsMeta", "text/html; charset=windows-1252",
                    "<html><head><meta charset=\"utf-8\"></head><body>caf\xE9</body></html>",
                    "café"},
        CharsetCase{"UnknownHeaderFallsToMeta", "text/html; charset=x-no-such-charset",
                    "<meta charset=utf-8><p>caf\xC3\xA9</p>", "café"},
        CharsetCase{"DefaultIsWindows1252", "text/html", "<p>caf\xE9 \x80 \x93ok\x94</p>",
                    "café € “ok”"},
        CharsetCase{"Latin1LabelReadAsWindows1252", "text/html; charset=ISO-8859-1",
                    "<p>\x80 caf\xE9</p>", "€ café"},
        CharsetCase{"ByteOrderMarkWins", "text/html; charset=windows-1252",
                    "\xEF\xBB\xBF<p>caf\xC3\xA9</p>", "café"},
        // Read as every page is read: a page cannot declare itself UTF-16 from inside.
        CharsetCase{"MetaUtf16ReadAsUtf8", "text/html",
                    "<meta charset=\"utf-16\"><p>caf\xC3\xA9</p>", "café"}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

TEST(ReplyViewer, ShowsTheReplyTextAsReceivedAndRunsNothing) {
    ReplyViewer viewer;
    const QByteArray body = "<html><head><title>Added</title>"
                            "<script>document.write('scripted')</script></head>"
                            "<body><p>Your site http://site.example/ was received.</p>"
                            "<pre>id  42\n  done</pre></body></html>";

    viewer.showReply(body, "text/html", QUrl("http://engine.example/add"));

    // Neither the title nor the script source counts as page text, and what the script would have
    // written is absent. Inside pre the double space, the line break and the indent survive, where
    // ordinary HTML text would fold them.
    EXPECT_EQ(viewer.toPlainText().toStdString(),
              "Your site http://site.example/ was received.\nid  42\n  done");

    viewer.clearPage();
    EXPECT_EQ(viewer.toPlainText().toStdString(), "");
}

TEST(ReplyViewer, IsAQuietSelectablePageWithoutHistory) {
    ReplyViewer viewer;

    EXPECT_EQ(viewer.accessibleName(), "Engine reply");
    EXPECT_FALSE(viewer.openLinks());
    EXPECT_FALSE(viewer.openExternalLinks());
    EXPECT_TRUE(viewer.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(viewer.palette().color(QPalette::Base), QColor(Qt::white));

    viewer.showReply("<p>one</p>", "text/html", QUrl("http://engine.example/a"));
    viewer.showReply("<p>two</p>", "text/html", QUrl("http://engine.example/b"));
    // Two replies have been shown by now. A viewer that kept history would offer the first one as
    // a page to go back to.
    EXPECT_FALSE(viewer.isBackwardAvailable());

    const QStringList families = QFontDatabase::families();
    // Times New Roman is not installed everywhere, so the expected body font is whichever this
    // machine can supply: that family, or else the application's default.
    const QString body =
        families.contains("Times New Roman") ? QStringLiteral("Times New Roman") : QFont().family();
    EXPECT_EQ(viewer.document()->defaultFont().family(), body);
    viewer.showReply("<pre>fixed</pre>", "text/html", QUrl("http://engine.example/"));
    QTextCursor cursor(viewer.document());
    // A cursor reports the format of the character before it, so position 1 reads the first
    // letter. The comparison below works both ways: Courier New must be named when it is installed
    // and must not be named when it is not.
    cursor.setPosition(1);
    const QStringList preFamilies = cursor.charFormat().fontFamilies().toStringList();
    EXPECT_EQ(preFamilies.contains("Courier New"), families.contains("Courier New"));
}

// A page with an image from the engine's server, a data: image and images from this machine.
TEST(ReplyViewer, LoadsImagesFromTheWebAndDataButNeverFromDisk) {
    TestServer server;
    const QByteArray red = png(Qt::red);
    server.onGet("/img/red.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(red.toStdString(), "image/png");
    });
    server.start();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString greenPath = dir.filePath("green.png");
    ASSERT_TRUE(QImage::fromData(png(Qt::green)).save(greenPath));
    const QUrl greenFile = QUrl::fromLocalFile(greenPath);
    // The first address is resolved against /cgi/add.cgi, so ../img/red.png becomes /img/red.png
    // on the server. The green picture exists and can be read, so if it stays invisible it was
    // refused and not just missing.
    const QByteArray body = "<p>Logo <img src=\"../img/red.png\"></p>"
                            "<p><img src=\"data:image/png;base64," +
                            png(Qt::blue).toBase64() + "\"></p><p><img src=\"" +
                            greenFile.toEncoded() + "\"></p><p><img src=\"qrc:/green.png\"></p>";
    ReplyViewer viewer;
    viewer.resize(400, 400);
    viewer.show();

    viewer.showReply(body, "text/html", server.url("/cgi/add.cgi"));

    // Only the red image has to come over the network. Once it is painted the layout has been
    // redone, and the other images can be judged without a further wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(viewer, Qt::red); }, WaitMs));
    // Laid out anew at the image's own size, not the placeholder's.
    EXPECT_EQ(areaOf(viewer, Qt::red).size(), QSize(24, 24));
    EXPECT_EQ(areaOf(viewer, Qt::blue).size(), QSize(24, 24));
    EXPECT_FALSE(shows(viewer, Qt::green));
    const auto requests = server.requests();
    // A single request shows that the image was fetched once and that the data, file and qrc
    // addresses were not sent to the server.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/img/red.png");
    // The refused file is held in the document as the placeholder, under its own address, so the
    // page has something to draw for it.
    EXPECT_EQ(viewer.document()->resource(QTextDocument::ImageResource, greenFile),
              QVariant(ReplyViewer::placeholderImage()));
}

// More images than connections: each waits its turn and every one arrives, a redirected one
// too, while the engine never sees more connections at once than a browser would open.
TEST(ReplyViewer, ManyImagesLoadOverAFewConnectionsAtATime) {
    TestServer server;
    const QByteArray red = png(Qt::red);
    // The handlers run on the server's threads while the test reads the result on its own, so both
    // counters are atomic.
    std::atomic<int> open{0};
    std::atomic<int> mostOpen{0};
    server.onGet(R"(/img/\d+\.png)", [&](const httplib::Request&, httplib::Response& response) {
        const int now = ++open;
        mostOpen = std::max(mostOpen.load(), now);
        // Holding each request for a moment makes downloads overlap. Without the pause they could
        // finish one by one, and the check for at least two at once would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        --open;
        response.set_content(red.toStdString(), "image/png");
    });
    server.onGet("/moved.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/img/0.png");
    });
    server.start();
    // Three times the connection limit, so most images have to queue. The redirected image takes
    // the place of number 0 and the loop starts at 1, which keeps the total at this figure.
    constexpr int Images = 3 * ReplyViewer::ImageConnections;
    QByteArray body = "<p><img src=\"/moved.png\">";
    for (int i = 1; i < Images; ++i)
        body += "<img src=\"/img/" + QByteArray::number(i) + ".png\">";
    ReplyViewer viewer;
    viewer.resize(400, 400);
    viewer.show();

    viewer.showReply(body + "</p>", "text/html", server.url("/add"));

    // Images are looked up by the address written in the page, so the redirected one is expected
    // under /moved.png and not under /img/0.png. A placeholder means the download has not arrived
    // yet and does not count.
    auto loaded = [&](const QString& path) {
        const QVariant image =
            viewer.document()->resource(QTextDocument::ImageResource, server.url(path));
        return image.isValid() && image != QVariant(ReplyViewer::placeholderImage());
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 1; i < Images; ++i)
                if (!loaded(QStringLiteral("/img/%1.png").arg(i))) return false;
            return loaded("/moved.png");
        },
        WaitMs));
    // The upper bound proves the queue holds back, and the lower bound proves that the images are
    // not simply loaded one after another.
    EXPECT_LE(mostOpen.load(), ReplyViewer::ImageConnections);
    EXPECT_GE(mostOpen.load(), 2) << "the images load side by side";
}

// Without a web address to resolve against, a bare path would otherwise be read from disk.
TEST(ReplyViewer, APagePathIsNotReadFromDiskWithoutAWebBase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString greenPath = dir.filePath("green.png");
    ASSERT_TRUE(QImage::fromData(png(Qt::green)).save(greenPath));
    ReplyViewer viewer;
    viewer.resize(400, 400);
    viewer.show();

    // An empty address and a local page address both lack a web base. With the second, the bare
    // name green.png would resolve to the real file lying beside page.html.
    for (const QUrl& base : {QUrl(), QUrl::fromLocalFile(dir.filePath("page.html"))}) {
        viewer.showReply("<p>x<img src=\"" + greenPath.toUtf8() + "\"><img src=\"green.png\"></p>",
                         "text/html", base);
        // Lets pending events run once, so that an image loaded with a delay has its chance to
        // appear before the check. The text check that follows makes sure the page itself was
        // shown and the viewer was not merely blank.
        QTest::qWait(0);
        EXPECT_FALSE(shows(viewer, Qt::green)) << base.toString().toStdString();
        EXPECT_TRUE(viewer.toPlainText().startsWith("x"));
    }
}

struct LinkCase {
    const char* href;
    const char* opened; // empty: nothing is opened
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.href;
}

class ReplyViewerLink : public testing::TestWithParam<LinkCase> {};

TEST_P(ReplyViewerLink, AClickedLinkIsResolvedAndHandedToTheBrowser) {
    QList<QUrl> opened;
    // Records the address instead of starting a browser. Returning true reports a successful
    // start, so no message box is expected.
    Browser::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    MessageLog messages;
    ReplyViewer viewer;
    viewer.resize(400, 300);
    viewer.show();
    viewer.showReply(QByteArray("<p>Go <a href=\"") + GetParam().href + "\">onward</a> now</p>",
                     "text/html", QUrl("http://engine.example/cgi/add.cgi?lang=en"));

    QTextCursor cursor = viewer.document()->find("onward");
    ASSERT_FALSE(cursor.isNull());
    // Two characters into the word puts the click well within the link. The cursor rectangle is in
    // viewport coordinates, which is why the click goes to the viewport and not to the viewer.
    cursor.setPosition(cursor.selectionStart() + 2);
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, viewer.cursorRect(cursor).center());
    // The opener is shared by the whole process and refers to the local list, so it is removed as
    // soon as the click has been handled.
    Browser::setOpener(nullptr);

    QStringList openedTexts;
    for (const QUrl& url : opened)
        openedTexts.append(url.toString());
    // All opened addresses are joined, so a link opened twice fails as well, and an empty string
    // means that nothing was opened.
    EXPECT_EQ(openedTexts.join(" | ").toStdString(), GetParam().opened);
    EXPECT_TRUE(messages.boxes().isEmpty());
    // The page is still the same after the click: the viewer does not follow the link itself.
    EXPECT_EQ(viewer.toPlainText().toStdString(), "Go onward now");
}

// A relative link replaces the last part of the page's path and drops its query: thanks.html?id=7
// against /cgi/add.cgi?lang=en gives /cgi/thanks.html?id=7. Jumps within the page, scripts and
// local files open nothing and raise no message.
INSTANTIATE_TEST_SUITE_P(
    Links, ReplyViewerLink,
    testing::Values(LinkCase{"thanks.html?id=7", "http://engine.example/cgi/thanks.html?id=7"},
                    LinkCase{"/", "http://engine.example/"},
                    LinkCase{"https://other.example/x", "https://other.example/x"},
                    LinkCase{"mailto:editor@engine.example", "mailto:editor@engine.example"},
                    LinkCase{"#top", ""}, LinkCase{"javascript:alert(1)", ""},
                    LinkCase{"file:///home/someone/notes.txt", ""}));

TEST(ReplyViewer, ABrowserThatCannotStartIsReported) {
    // Returning false is how an opener reports that no browser could be started, and the viewer
    // must then show exactly one message.
    Browser::setOpener([](const QUrl&) { return false; });
    MessageLog messages;
    ReplyViewer viewer;
    viewer.resize(400, 300);
    viewer.show();
    viewer.showReply("<a href=\"more.html\">more</a>", "text/html", QUrl("http://engine.example/"));

    QTextCursor cursor = viewer.document()->find("more");
    cursor.setPosition(cursor.selectionStart() + 1);
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, viewer.cursorRect(cursor).center());
    Browser::setOpener(nullptr);

    EXPECT_EQ(messages.texts().join(" | ").toStdString(), "Couldn't launch default browser");
}

// Laying out a whole large reply would hold up the window for seconds.
TEST(ReplyViewer, AReplyOverThePageLimitShowsItsBeginningAndSaysTheRestIsKept) {
    QByteArray page = "<html><body>";
    // Each line is far shorter than 100 bytes, so the loop ends with the page just under the limit
    // and it is shown whole. The 200 x's added later then carry the reply across the limit in the
    // middle of a line, and the cut falls back to the line break at the end of this page, which
    // leaves page.size() - 1 bytes.
    for (int i = 0; page.size() < ReplyViewer::PageBytes - 100; ++i)
        page += "<p>Line " + QByteArray::number(i) + "</p>\n";
    ReplyViewer viewer;

    viewer.showReply(page, "text/html", QUrl("http://engine.example/"));
    const QString whole = viewer.toPlainText();
    EXPECT_TRUE(whole.startsWith("Line 0\nLine 1\n"));

    // Cut before the line break that ends the last whole line within the limit.
    const QByteArray body = page + QByteArray(200, 'x') + "<p>THE END</p>";
    viewer.showReply(body, "text/html", QUrl("http://engine.example/"));

    const QStringList lines = viewer.toPlainText().split(u'\n');
    // The note is the first line of the page. Its numbers are grouped in the English way, such as
    // 1,234,567, whatever the locale of the machine.
    EXPECT_EQ(lines[0].toStdString(),
              QStringLiteral("The reply is %1 bytes long; this page shows its first %2 bytes. The "
                             "rest is in the raw reply, which is kept whole.")
                  .arg(QLocale(QLocale::English).toString(body.size()))
                  .arg(QLocale(QLocale::English).toString(page.size() - 1))
                  .toStdString());
    // After the note the page must begin as the uncut one did. Comparing 200 characters is enough
    // to show that the start was kept.
    EXPECT_EQ(lines.mid(1).join(u'\n').left(200), whole.left(200));
    EXPECT_FALSE(viewer.toPlainText().contains("THE END"));
    QTextCursor note(viewer.document());
    note.setPosition(1);
    EXPECT_TRUE(note.charFormat().fontItalic());
}

// A run without spaces makes the layout search the whole run for a break at every line.
TEST(ReplyViewer, ALongRunOfTextWrapsAndIsCopiedUnchanged) {
    // The entity sits in the middle of the run and must come out as one &. Anything put into the
    // run to let it wrap must not land between the letters of &amp;.
    const QByteArray run = QByteArray(99, 'w') + "&amp;" + QByteArray(5000, 'w');
    const QString text = QString(99, u'w') + u'&' + QString(5000, u'w');
    ReplyViewer viewer;
    viewer.resize(400, 300);
    viewer.show();

    viewer.showReply("<p>" + run + "</p>", "text/html", QUrl("http://engine.example/"));
    // Layout of a long document may be done in steps. Asking for its size makes it finish, so the
    // line count below covers the whole run.
    viewer.document()->documentLayout()->documentSize();

    EXPECT_GT(viewer.document()->firstBlock().layout()->lineCount(), 10);
    QString shown = viewer.toPlainText();
    // The viewer may put zero-width spaces into the run as places to break, so they are taken out
    // before comparing. The clipboard text below is compared as it is, because a copy must not
    // carry them.
    EXPECT_EQ(shown.remove(QChar(0x200B)).toStdString(), text.toStdString());
    viewer.selectAll();
    viewer.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text.toStdString());
}

} // namespace

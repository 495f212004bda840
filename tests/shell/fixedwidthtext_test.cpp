// The pages' wrapped texts, laid out once: they must take the room and draw the pixels that
// a wrapped QLabel of the same text and width takes and draws, whatever changes after they
// are made.
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "shell/fixedwidthtext.h"

namespace {

const QString Paragraph = QStringLiteral(
    "Enter the full URL to the page that accepts additions for this engine or directory.  "
    "For example, if you would manually add this site from a web browser, what page would "
    "you be on while filling out the form?");

// The text and a plain wrapped QLabel beside it, at the same width.
struct Pair {
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    FixedWidthText* text;
    QLabel* plain;

    explicit Pair(int width)
        : text(new FixedWidthText(Paragraph, width, parent.get())),
          plain(new QLabel(Paragraph, parent.get())) {
        plain->setTextFormat(Qt::PlainText);
        plain->setWordWrap(true);
        plain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        plain->setFixedWidth(width);
        parent->show();
    }

    // Both at the height a layout gives them.
    void expectAlike(const char* when) {
        SCOPED_TRACE(when);
        const int height = plain->heightForWidth(plain->width());
        EXPECT_EQ(text->sizeHint(), QSize(plain->width(), height));
        EXPECT_EQ(text->minimumSizeHint(), text->sizeHint());
        EXPECT_EQ(text->heightForWidth(plain->width() + 40), height)
            << "a layout may offer more than the fixed width";
        text->resize(plain->width(), height);
        plain->resize(plain->width(), height);
        EXPECT_EQ(text->grab().toImage(), plain->grab().toImage());
    }
};

class FixedWidthTextTest : public ::testing::TestWithParam<int> {};

TEST_P(FixedWidthTextTest, TakesTheRoomAndDrawsThePixelsOfAWrappedLabel) {
    Pair pair(GetParam());
    EXPECT_GE(pair.text->minimumHeight(), pair.plain->heightForWidth(GetParam()))
        << "it claims the height of its lines";
    pair.expectAlike("as made");

    for (QLabel* label : {static_cast<QLabel*>(pair.text), pair.plain})
        label->setText(Paragraph + " Usually this will be the cgi, perl or exe that processes it.");
    pair.expectAlike("after a new text");

    for (const qreal points : {10.5, 12.0, 13.7}) {
        for (QLabel* label : {static_cast<QLabel*>(pair.text), pair.plain}) {
            QFont font = label->font();
            font.setBold(points > 12);
            font.setPointSizeF(points);
            label->setFont(font);
        }
        pair.expectAlike(qPrintable(QStringLiteral("in a font of %1 points").arg(points)));
    }

    pair.parent->setEnabled(false);
    pair.expectAlike("disabled");
}

INSTANTIATE_TEST_SUITE_P(Widths, FixedWidthTextTest, ::testing::Values(120, 227, 349, 600));

} // namespace

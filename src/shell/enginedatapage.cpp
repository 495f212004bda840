#include "shell/enginedatapage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/basepage.h"

namespace {

// Base widths of the two columns, in pixels. The constructor widens both in this proportion when
// the page has more room.
constexpr int NarrowBox = 225;
constexpr int WideBox = 337;
constexpr int BoxMargin = 8;

// One framed box: bold heading, explanation, and the input at its foot.
// `beside`, when given, stands to the right of the input.
QFrame* inputBox(const QString& title, const QString& explanation, QWidget* input, int width,
                 HelpTopic helpContext, QWidget* beside = nullptr) {
    QFrame* frame = PageParts::panel(QFrame::Raised);
    // The fixed width makes the wrapped explanation break at a known place, so a longer text makes
    // the box taller, not wider.
    frame->setFixedWidth(width);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(BoxMargin, BoxMargin / 2, BoxMargin, BoxMargin);
    layout->setSpacing(4);
    QLabel* heading = PageParts::heading(title, frame);
    // The buddy link ties the heading to the input, so a screen reader can use the heading as the
    // input's name.
    heading->setBuddy(input);
    layout->addWidget(heading);
    // The text gets the width inside both margins, less 2 more pixels: a box of 225 leaves 225 -
    // 16 - 2 = 207.
    layout->addWidget(PageParts::wrappedText(explanation, width - 2 * BoxMargin - 2, frame));
    // Pushes the input to the foot of the frame, so the inputs of two boxes in one grid row line
    // up even when one explanation is longer.
    layout->addStretch(1);
    input->setParent(frame);
    if (beside) {
        // Beside the input, not around it: the heading must stay its sibling to name it.
        auto* row = new QHBoxLayout;
        // The stretch of 1 gives the input the whole width that the widget beside it does not
        // need.
        row->addWidget(input, 1);
        beside->setParent(frame);
        row->addWidget(beside);
        layout->addLayout(row);
    } else {
        layout->addWidget(input);
    }
    PageParts::setHelpContext(input, helpContext);
    return frame;
}

// Makes the box editable with no completion. Handing it an edit field, rather than asking it
// to make one, leaves its list to be built when it first opens. A box handed an edit field
// without a completer makes one over its list, which costs more than the rest of the box:
// a stand-in without a list keeps it from that. Taking the completion away deletes the
// stand-in, which belongs to the edit field.
void makeEditable(QComboBox* box) {
    auto* edit = new QLineEdit(box);
    edit->setCompleter(new QCompleter(edit));
    box->setLineEdit(edit);
    box->setCompleter(nullptr);
}

} // namespace

EngineDataPage::EngineDataPage(int width, QWidget* parent)
    : QWidget(parent), aeenginename(new QLineEdit), aeurl(new QLineEdit), aemethod(new QComboBox),
      aeaction(new QLineEdit), btnReadForm(new QPushButton("Read Form")), aecharset(new QComboBox),
      aesession(new QCheckBox("Open the add page first")), aefresh(new QLineEdit) {
    aeenginename->setObjectName("aeenginename");
    aeurl->setObjectName("aeurl");
    aemethod->setObjectName("aemethod");
    aeaction->setObjectName("aeaction");
    btnReadForm->setObjectName("btnReadForm");
    aecharset->setObjectName("aecharset");
    aesession->setObjectName("aesession");
    aefresh->setObjectName("aefresh");
    btnReadForm->setToolTip("Read the add page's form and propose this engine's data from it");
    aesession->setToolTip("Each test first opens the add page, keeps its cookies and takes the "
                          "current values of the fields fetched fresh");
    aefresh->setToolTip("Names of the fields whose values each test takes from the add page, "
                        "separated by blanks");
    makeEditable(aecharset);
    aecharset->setInsertPolicy(QComboBox::NoInsert);
    aecharset->addItems({"", "UTF-8", "windows-1252", "ISO-8859-1"});
    aecharset->setToolTip("The charset the engine's form expects; empty for windows-1252");

    aeurl->setText("http://");
    aeaction->setText("http://");
    // Typed text stays as typed: no inline completion, and Return adds no method.
    makeEditable(aemethod);
    aemethod->setInsertPolicy(QComboBox::NoInsert);
    aemethod->addItems({"POST", "GET"});
    aemethod->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    const int m = PageParts::PageMargin;
    layout->setContentsMargins(m, m, m, m);
    layout->addWidget(PageParts::pageHeader(
        "Engine Data",
        {"It is very important that the data you enter on this page is 100% accurate.  If you "
         "are unsure about the data for the engine you are working with, we suggest that you go "
         "to the site with your web browser and view the source.",
         "This will help assure that you get accurate data so that you can build a successful "
         "engine configuration,"},
        width));

    // The boxes keep their given widths and share out what the font adds to the page.
    const int spacing = 6;
    const int spare = qMax(0, width - NarrowBox - WideBox - spacing);
    const int narrow = NarrowBox + spare * NarrowBox / (NarrowBox + WideBox);
    const int wide = width - spacing - narrow;
    auto* boxes = new QGridLayout;
    boxes->setSpacing(spacing);
    boxes->addWidget(inputBox("Engine Name",
                              "Enter a name which you will use to identify this engine.  Use "
                              "Alpha Numeric Characters only.",
                              aeenginename, narrow, HelpTopic::EngineName),
                     0, 0);
    boxes->addWidget(inputBox("URL for Engine Additions",
                              "Enter the full URL to the page that accepts additions for this "
                              "engine or directory.  For example, if you would manually add this "
                              "site from a web browser, what page would you be on while filling "
                              "out the form?",
                              aeurl, wide, HelpTopic::AddUrl, btnReadForm),
                     0, 1);
    boxes->addWidget(inputBox("Method",
                              "Select the method used by this engine or directory for its form "
                              "processing.",
                              aemethod, narrow, HelpTopic::Method),
                     1, 0);
    boxes->addWidget(inputBox("URL to Form Action",
                              "Enter the full URL to the form action that will process the "
                              "submissions to this engine.  This is *not* the web page for the "
                              "engine.  Usually this will be the cgi, perl or exe that processes "
                              "the form.",
                              aeaction, wide, HelpTopic::FormAction),
                     1, 1);
    // Under the header, not spread across a page that the options row below makes wider.
    boxes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addLayout(boxes);

    auto* options = new QHBoxLayout;
    options->setSpacing(spacing);
    options->addWidget(PageParts::buddyLabel("Form charset:", aecharset));
    aecharset->setMinimumContentsLength(12);
    options->addWidget(aecharset);
    options->addSpacing(2 * spacing);
    options->addWidget(aesession);
    options->addWidget(PageParts::buddyLabel("Fields fetched fresh:", aefresh));
    options->addWidget(aefresh, 1);
    PageParts::setHelpContext(aecharset, HelpTopic::FormCharset);
    PageParts::setHelpContext(aesession, HelpTopic::OpenAddPageFirst);
    PageParts::setHelpContext(aefresh, HelpTopic::FreshFields);
    PageParts::setHelpContext(btnReadForm, HelpTopic::ReadForm);
    layout->addLayout(options);
    layout->addStretch(1);

    setTabOrder(aeenginename, aeurl);
    setTabOrder(aeurl, btnReadForm);
    setTabOrder(btnReadForm, aemethod);
    setTabOrder(aemethod, aeaction);
    setTabOrder(aeaction, aecharset);
    setTabOrder(aecharset, aesession);
    setTabOrder(aesession, aefresh);
}

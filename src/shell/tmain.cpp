#include "shell/tmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "engines/catalogue.h"
#include "engines/lengine.h"
#include "engines/saveengine.h"
#include "files/cp1252.h"
#include "shell/basepage.h"
#include "shell/categoriespage.h"
#include "shell/checkall/checkallwindow.h"
#include "shell/createtestpage.h"
#include "shell/editortexts.h"
#include "shell/enginedatapage.h"
#include "shell/engineloaddialog.h"
#include "shell/testview/exchangeview.h"
#include "shell/fieldspage.h"
#include "shell/newengines/newengineswindow.h"
#include "shell/pageslot.h"
#include "shell/guard.h"
#include "shell/help/help.h"
#include "shell/messages.h"
#include "shell/readform/readform.h"
#include "shell/testview/testengine.h"
#include "testrun/enginetest.h"
#include "sites/sitestore.h"
#include "sites/testsite.h"

namespace {

QString unstorableBoxMessage(const QString& box) {
    return QStringLiteral("The box \"%1\" holds a character that cannot be saved in an engine "
                          "file.")
        .arg(box);
}

// Bringing a page to the front must not carry the focus into it: the Create / Test
// page takes the engine name only when the user moves the focus there himself. So a
// click on a tab, Ctrl+Tab, or the mouse wheel over the tabs first puts the focus on the tabs.
class PageControl : public QTabWidget {
  public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) {
        setObjectName("pages");
        tabBar()->setFocusPolicy(Qt::StrongFocus);
        tabBar()->installEventFilter(this);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool switchesPage =
            (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
            (event->modifiers() & Qt::ControlModifier);
        if (switchesPage) takeFocusFromPage();
        QTabWidget::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == tabBar() && event->type() == QEvent::Wheel) takeFocusFromPage();
        return QTabWidget::eventFilter(watched, event);
    }

  private:
    void takeFocusFromPage() {
        QWidget* focus = QApplication::focusWidget();
        if (focus && currentWidget() && currentWidget()->isAncestorOf(focus))
            tabBar()->setFocus(Qt::TabFocusReason);
    }
};

// Keeps a menu command enabled exactly when the button it stands for is.
class EnabledMirror : public QObject {
  public:
    EnabledMirror(QWidget* button, QAction* action) : QObject(action), action_(action) {
        action->setEnabled(button->isEnabled());
        button->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            action_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

  private:
    QAction* action_;
};

// Alt with a letter is a menu's or a label's key; when nothing takes it, it must not type
// the letter into a box (and so rename the engine, say).
bool isUnclaimedAltLetter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    return (mods & Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::MetaModifier)) &&
           !key->text().isEmpty() && key->text().at(0).isPrint();
}

bool isUserFocusMove(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Sets a combo box's text whole, keeping the list's pick in step with it.
void setComboText(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEditText(text);
}

} // namespace

Tmain::Tmain(QWidget* parent)
    : QMainWindow(parent), baseDir_(QDir::currentPath()), siteLoader_(baseDir_) {
    setWindowTitle("Tarnil Engine Builder");

    pages_ = new PageControl(this);
    // The category rows decide how wide the pages must be for the platform's font.
    const int width = CategoryTranslationsPage::contentWidth();
    engineData_ = new EngineDataPage(width);
    using Placing = PageSlot::Placing;
    fieldsSlot_ = new PageSlot(Placing::Pinned, [this, width] { return buildFieldsPage(width); });
    categoriesSlot_ = new PageSlot(Placing::Pinned, [this] {
        categories_ = new CategoryTranslationsPage;
        return categories_;
    });
    createTestSlot_ = new PageSlot(Placing::Growing, [this] { return buildCreateTestPage(); });
    pages_->addTab(new PageSlot(Placing::Pinned, engineData_), "Engine Data");
    pages_->addTab(fieldsSlot_, "Field Translations");
    pages_->addTab(categoriesSlot_, "Category Translations");
    pages_->addTab(createTestSlot_, "Create / Test");
    pages_->setCurrentIndex(0);

    aeenginename = engineData_->aeenginename;
    aeurl = engineData_->aeurl;
    aemethod = engineData_->aemethod;
    aeaction = engineData_->aeaction;
    btnReadForm = engineData_->btnReadForm;
    aecharset = engineData_->aecharset;
    aesession = engineData_->aesession;
    aefresh = engineData_->aefresh;

    // The page control keeps its size when the window is resized; it is only made
    // larger than the given size where the platform's font needs the room.
    // The editor's pages start at their own size, which they keep in a larger window.
    pages_->setMinimumSize(pages_->sizeHint().expandedTo(QSize(593, 377)));
    setCentralWidget(pages_);

    // Which folder the engines and sites are read from and saved to.
    auto* folder = new QLabel(QStringLiteral("Working folder: ") +
                              QDir::toNativeSeparators(baseDir_));
    folder->setObjectName("workingFolder");
    folder->setTextFormat(Qt::PlainText);
    folder->setToolTip(folder->text());
    statusBar()->addWidget(folder, 1);
    statusBar()->setSizeGripEnabled(true);

    readForm_ = new ReadForm({this, [this] { return aeurl->text(); },
                              [this] {
                                  QString badBox;
                                  if (std::optional<EngineDefinition> engine = readEditor(&badBox))
                                      return *engine;
                                  throw UserError(unstorableBoxMessage(badBox));
                              },
                              [this](const EngineDefinition& engine) { fillEditor(engine); }});
    buildMenus();
    installHelp(this);
    connect(btnReadForm, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { readForm_->readForm(); }); });
    connect(readForm_, &ReadForm::runningChanged, this, [this](bool running) {
        btnReadForm->setEnabled(!running);
        actionReadForm->setEnabled(!running);
    });

    connect(qApp, &QApplication::focusChanged, this, &Tmain::focusChanged);
    qApp->installEventFilter(this);
    // The menu commands press the Create / Test page's buttons, which come with the page.
    for (const auto& [button, action] :
         {std::pair{&Tmain::btn2, actionLoadEngine}, {&Tmain::btn3, actionSaveEngine},
          {&Tmain::btn4, actionDeleteEngine}, {&Tmain::btn1, actionTestEngine},
          {&Tmain::ExplorerButton1, actionCancelTest}})
        connect(action, &QAction::triggered, this, [this, button = button] {
            createTestPage();
            (this->*button)->click();
        });
    // No test can run before the page is there.
    actionCancelTest->setEnabled(false);

    PageParts::liftLengthLimits(this);
    resize(minimumSizeHint().expandedTo(QSize(602, 424)));
    PageParts::centerOnScreen(this);
}

FieldTranslationsPage* Tmain::buildFieldsPage(int width) {
    fields_ = new FieldTranslationsPage(width);
    extralist = fields_->extralist;
    PageParts::liftLengthLimits(fields_);
    return fields_;
}

CreateTestPage* Tmain::buildCreateTestPage() {
    createTest_ = new CreateTestPage;
    Label178 = createTest_->Label178;
    btn1 = createTest_->btn1;
    btn2 = createTest_->btn2;
    btn3 = createTest_->btn3;
    btn4 = createTest_->btn4;
    ExplorerButton1 = createTest_->ExplorerButton1;
    ComboBox1 = createTest_->ComboBox1;
    Led = createTest_->Led;
    viewer = createTest_->viewer;
    PageParts::liftLengthLimits(createTest_);

    connect(btn2, &QToolButton::clicked, this, [this] { guarded(this, [this] { loadEngine(); }); });
    connect(btn3, &QToolButton::clicked, this, [this] { guarded(this, [this] { saveEngine(); }); });
    connect(btn4, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { deleteEngine(); }); });
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &Tmain::loadSiteProfile);
    connect(ComboBox1, &QComboBox::textActivated, this, &Tmain::loadSiteProfile);

    engineTest_ = new TestEngineBinding(
        {this, baseDir_, [this] { return saveEditor(); }, &siteLoader_, &record_},
        {ComboBox1, aeenginename, aeaction, aemethod, btn1, ExplorerButton1, {btn2, btn3, btn4},
         Led, viewer});
    connect(btn1, &QToolButton::clicked, this, [this] { guarded(this, [this] { testEngine(); }); });
    createTest_->exchangeView->setHistory(&engineTest_->run()->history());
    connect(engineTest_->run(), &EngineTest::historyChanged, createTest_->exchangeView,
            &ExchangeView::refresh);
    connect(ExplorerButton1, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { engineTest_->cancelTest(); }); });
    for (const auto& [button, action] :
         {std::pair{btn2, actionLoadEngine}, {btn3, actionSaveEngine}, {btn4, actionDeleteEngine},
          {btn1, actionTestEngine}, {ExplorerButton1, actionCancelTest}})
        new EnabledMirror(button, action);
    if (siteNames_) showSiteNames(*std::exchange(siteNames_, std::nullopt));
    return createTest_;
}

FieldTranslationsPage& Tmain::fieldsPage() {
    fieldsSlot_->build();
    return *fields_;
}

CategoryTranslationsPage& Tmain::categoriesPage() {
    categoriesSlot_->build();
    return *categories_;
}

CreateTestPage& Tmain::createTestPage() {
    createTestSlot_->build();
    return *createTest_;
}

Tengineload& Tmain::engineLoadDialog() {
    if (!engineLoad_) engineLoad_ = new Tengineload(this);
    return *engineLoad_;
}

Tmain::~Tmain() {
    // The pages lose the focus while they are destroyed; this window must not hear of it.
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
}

void Tmain::buildMenus() {
    auto action = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* item = menu->addAction(text);
        item->setObjectName(name);
        return item;
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("menuFile");
    actionClearAllFields = action(file, "actionClearAllFields", "&Clear all Fields");
    actionExit = action(file, "actionExit", "E&xit");
    // Every command of the Create / Test page, for the keyboard wherever the focus is.
    QMenu* engine = menuBar()->addMenu("&Engine");
    engine->setObjectName("menuEngine");
    actionLoadEngine = action(engine, "actionLoadEngine", "&Load Engine...");
    actionLoadEngine->setShortcut(QKeySequence::Open);
    actionSaveEngine = action(engine, "actionSaveEngine", "&Save Engine");
    actionSaveEngine->setShortcut(QKeySequence::Save);
    actionDeleteEngine = action(engine, "actionDeleteEngine", "&Delete Engine");
    engine->addSeparator();
    actionTestEngine = action(engine, "actionTestEngine", "&Test Engine");
    actionTestEngine->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_T), QKeySequence(Qt::Key_F5)});
    actionCancelTest = action(engine, "actionCancelTest", "&Cancel Test");
    actionCancelTest->setShortcut(QKeySequence(Qt::Key_Escape));
    engine->addSeparator();
    actionReadForm = action(engine, "actionReadForm", "&Read Form");
    actionCheckAllEngines = action(engine, "actionCheckAllEngines", "Check &All Engines...");
    connect(action(engine, "actionNewEngines", "&New Engines from Addresses..."),
            &QAction::triggered, this, [this] {
                auto* window = findChild<NewEnginesWindow*>();
                if (!window) {
                    window = new NewEnginesWindow(baseDir_, this);
                    window->setAttribute(Qt::WA_DeleteOnClose);
                }
                window->show();
                window->raise();
                window->activateWindow();
            });
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("menuHelp");
    actionHelp = action(help, "actionHelp", "&Help");
    actionHomePage = action(help, "actionHomePage", "Connect to &Orvane HQ");
    actionAbout = action(help, "actionAbout", "&About");

    connect(actionReadForm, &QAction::triggered, this,
            [this] { guarded(this, [this] { readForm_->readForm(); }); });
    connect(actionClearAllFields, &QAction::triggered, this,
            [this] { guarded(this, [this] { clearAllFields(); }); });
    connect(actionExit, &QAction::triggered, this, &QWidget::close);
    connect(actionCheckAllEngines, &QAction::triggered, this, &Tmain::checkAllEngines);
}

QString Tmain::engineLabel() const {
    return Label178 ? Label178->text() : EditorTexts::NoEngine;
}

void Tmain::setEngineLabel(const QString& text) {
    createTestPage();
    Label178->setText(text);
    // The label shows two lines at most; a name cut off there is shown whole on hover.
    const QRect needed = Label178->fontMetrics().boundingRect(
        QRect(0, 0, Label178->width(), 10000), Qt::TextWordWrap | Qt::AlignLeft, text);
    const bool cut = needed.height() > Label178->height() || needed.width() > Label178->width();
    Label178->setToolTip(cut ? text : QString());
}

std::optional<EngineDefinition> Tmain::readEditor(QString* badBox) const {
    EngineDefinition engine;
    bool ok = true;
    auto take = [&](const QString& text, const QString& label, QByteArray& into) {
        if (!ok) return;
        if (std::optional<QByteArray> bytes = toCp1252(text)) {
            into = *bytes;
        } else {
            ok = false;
            if (badBox) *badBox = label;
        }
    };
    auto takeBox = [&](const QLineEdit* box, QByteArray& into) {
        take(box->text(), PageParts::labelFor(box), into);
    };
    takeBox(aeenginename, engine.name);
    takeBox(aeurl, engine.addUrl);
    take(aemethod->currentText(), PageParts::labelFor(aemethod), engine.method);
    takeBox(aeaction, engine.action);
    // Pages and rows not built yet hold nothing.
    if (fields_) {
        for (int f = 0; f < StandardFieldCount; ++f)
            takeBox(fields_->box(static_cast<StandardField>(f)), engine.fields[f]);
        for (int row = 0; row < extralist->count(); ++row)
            take(extralist->item(row)->text(), FieldTranslationsPage::ExtraFieldsLabel,
                 engine.extraFields.emplace_back());
    }
    if (categories_ && categories_->rowsBuilt())
        for (int index = 0; index < Categories::Count; ++index)
            takeBox(categories_->box(index), engine.categories[index]);
    take(aecharset->currentText().trimmed(), PageParts::labelFor(aecharset),
         engine.options.charset);
    engine.options.openAddPageFirst = aesession->isChecked();
    engine.options.captcha = formHadCaptcha_;
    for (const QString& name : aefresh->text().split(' ', Qt::SkipEmptyParts))
        take(name, PageParts::labelFor(aefresh), engine.options.freshFields.emplace_back());
    if (!ok) return std::nullopt;
    return engine;
}

void Tmain::fillEditor(const EngineDefinition& engine) {
    aeenginename->setText(fromCp1252(engine.name));
    aeurl->setText(fromCp1252(engine.addUrl));
    setComboText(aemethod, fromCp1252(engine.method));
    aeaction->setText(fromCp1252(engine.action));
    FieldTranslationsPage& fields = fieldsPage();
    for (int f = 0; f < StandardFieldCount; ++f)
        fields.box(static_cast<StandardField>(f))->setText(fromCp1252(engine.fields[f]));
    CategoryTranslationsPage& categories = categoriesPage();
    for (int index = 0; index < Categories::Count; ++index)
        categories.box(index)->setText(fromCp1252(engine.categories[index]));
    extralist->clear();
    for (const QByteArray& entry : engine.extraFields)
        extralist->addItem(fromCp1252(entry));
    setComboText(aecharset, fromCp1252(engine.options.charset));
    aesession->setChecked(engine.options.openAddPageFirst);
    formHadCaptcha_ = engine.options.captcha;
    QStringList fresh;
    for (const QByteArray& name : engine.options.freshFields)
        fresh.append(fromCp1252(name));
    aefresh->setText(fresh.join(' '));
}

void Tmain::clearAllFields() {
    setEngineLabel(EditorTexts::NoEngine);
    aeenginename->clear();
    aeurl->clear();
    setComboText(aemethod, QString());
    aeaction->clear();
    if (fields_)
        for (int f = 0; f < StandardFieldCount; ++f)
            fields_->box(static_cast<StandardField>(f))->clear();
    if (categories_ && categories_->rowsBuilt())
        for (int index = 0; index < Categories::Count; ++index)
            categories_->box(index)->clear();
    setComboText(aecharset, QString());
    aesession->setChecked(false);
    aefresh->clear();
    formHadCaptcha_ = false;
}

void Tmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        guarded(this, [this] { fillSiteBox(); });
    }
}

void Tmain::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Closing the editor ends the program, so no other window (help, for one) may keep
    // it running.
    if (event->isAccepted())
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != this && other->isVisible()) other->close();
}

void Tmain::fillSiteBox() {
    ProfileList list = readProfileList(baseDir_);
    if (!list.error.isEmpty()) throw UserError(list.error);
    if (list.names.isEmpty() && !QFileInfo::exists(profileListPath(baseDir_))) return;
    if (createTest_)
        showSiteNames(std::move(list.names));
    else
        siteNames_ = std::move(list.names);
}

void Tmain::showSiteNames(ListLines names) {
    // Filling the list must not change the text the user sees in the box. The pick is found
    // in the list itself: asking the model would make a text of every name.
    const QString text = ComboBox1->currentText();
    const int pick = int(names.indexOf(text));
    createTest_->setSiteNames(std::move(names));
    ComboBox1->setCurrentIndex(pick);
    ComboBox1->setEditText(text);
}

void Tmain::loadSiteProfile(const QString& text) {
    guarded(this, [&] {
        // A text with a character that Windows-1252 lacks names no stored profile, so the
        // record must get the defaults; a line break, which no section name can hold,
        // gives them. A stand-in such as "?" could name a real profile.
        const std::optional<QByteArray> name = toCp1252(text);
        siteLoader_.loadProfile(name ? *name : QByteArray("\n"), record_);
    });
}

bool Tmain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        lastFocusReason_ = static_cast<QFocusEvent*>(event)->reason();
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
               isUnclaimedAltLetter(static_cast<QKeyEvent*>(event))) {
        // In this window and in the dialogs and windows it owns.
        for (QWidget* top = static_cast<QWidget*>(watched)->window(); top;
             top = top->parentWidget() ? top->parentWidget()->window() : nullptr)
            if (top == this) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tmain::focusChanged(QWidget* old, QWidget* now) {
    // Only a move from another control of this window counts: the focus coming back
    // from nowhere when the window is reactivated, or from the menu bar when it closes, is
    // no entry into the page.
    if (!old || !now || old->window() != this || qobject_cast<QMenuBar*>(old)) return;
    // Only the user's own move into a box of the page: a page switch that carries the focus
    // along (as an accessibility client's "press" on a tab does) is none, and neither is
    // reaching one of the command buttons with Tab.
    if (!isUserFocusMove(lastFocusReason_) || !createTest_) return;
    const bool commandButton = qobject_cast<QToolButton*>(now) &&
                               now->parentWidget() == btn2->parentWidget();
    if (createTest_->isAncestorOf(now) && !commandButton && !createTest_->isAncestorOf(old))
        setEngineLabel(aeenginename->text());
}

bool Tmain::siteCanBeSent(const QString& site) {
    // The record holds the profile of the box's text; a test first looks the text up in
    // the address map, as here (a text that Windows-1252 cannot hold names no mapped site).
    Tform1 probe = record_;
    if (const std::optional<QByteArray> text = toCp1252(site))
        siteLoader_.resolvePickedSite(*text, probe);
    return !probe.url.isEmpty();
}

void Tmain::testEngine() {
    // A site that names nothing would send nothing: say so before anything is saved or sent.
    const QString site = ComboBox1->currentText();
    if (!site.isEmpty() && site != EditorTexts::SiteBoxPrompt && !siteCanBeSent(site)) {
        Messages::show(this, QStringLiteral("There is no site address for \"%1\": it names no "
                                            "site profile that holds one, and no site's "
                                            "address. Nothing was sent; pick a site in \"Site "
                                            "to test with\".")
                                 .arg(site));
        return;
    }
    engineTest_->testEngine();
}

namespace {

// The name as the files spell it; refused when it holds a character that no file name of
// ours can hold.
QByteArray engineNameOf(const QString& text) {
    const std::optional<QByteArray> bytes = toCp1252(text);
    if (!bytes) throw UserError(unencodableEngineNameMessage(text));
    return *bytes;
}

} // namespace

std::optional<QString> Tmain::saveEditor() {
    QString badBox;
    const std::optional<EngineDefinition> engine = readEditor(&badBox);
    if (!engine) return unstorableBoxMessage(badBox);
    return ::saveEngine(baseDir_, *engine);
}

void Tmain::saveEngine() {
    if (std::optional<QString> failure = saveEditor()) throw UserError(*failure);
    Messages::show(this, aeenginename->text() + QStringLiteral(" Saved"));
}

void Tmain::loadEngine() {
    // Without a catalogue the list keeps what it showed last time; one that is there but
    // cannot be read is an error, as it is for Save.
    const QFileInfo catalogueFile(cataloguePath(baseDir_));
    if (catalogueFile.exists() && !catalogueFile.isFile())
        throw UserError(QStringLiteral("Cannot open file ") +
                        QDir::toNativeSeparators(catalogueFile.filePath()));
    const CatalogueRead catalogue = readCatalogue(baseDir_);
    if (!catalogue.error.isEmpty()) throw UserError(catalogue.error);
    Tengineload& dialog = engineLoadDialog();
    if (catalogueFile.isFile()) dialog.setEntries(catalogue.entries);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString chosen = dialog.chosenName();
    const QByteArray name = engineNameOf(chosen);
    // A name with no definition would empty every box: the editor keeps its work instead.
    if (isValidEngineName(name) && !QFileInfo(definitionPath(baseDir_, name)).isFile()) {
        Messages::show(this, QStringLiteral("There is no saved engine named \"%1\". Pick one "
                                            "from the list.")
                                 .arg(chosen));
        return;
    }
    openEngine(name);
}

void Tmain::openEngine(const QByteArray& name) {
    const EngineLoad loaded = ::loadEngine(baseDir_, name);
    if (!loaded.engine) throw UserError(loaded.error);
    fillEditor(*loaded.engine);
    setEngineLabel(fromCp1252(loaded.engine->name));
}

void Tmain::checkAllEngines() {
    if (checkAll_) {
        checkAll_->raise();
        checkAll_->activateWindow();
        return;
    }
    checkAll_ = new CheckAllWindow(baseDir_,
                                   {[this](const QByteArray& name) { openEngine(name); },
                                    [this](const EngineDefinition& engine) {
                                        fillEditor(engine);
                                        setEngineLabel(fromCp1252(engine.name));
                                    }},
                                   this);
    checkAll_->setAttribute(Qt::WA_DeleteOnClose);
    checkAll_->show();
    checkAll_->start();
}

void Tmain::deleteEngine() {
    const QString label = engineLabel();
    if (label.isEmpty() || label == EditorTexts::NoEngine) {
        Messages::show(this, QStringLiteral("No engine is loaded, so there is nothing to delete. "
                                            "Load the engine you want to delete first."));
        return;
    }
    const QByteArray name = engineNameOf(label);
    if (!isValidEngineName(name)) throw UserError(invalidEngineNameMessage(name));
    if (!Messages::ask(this, "Are you sure you wish to delete " + label + "?",
                       QStringLiteral("Information")))
        return;
    const EngineDelete deleted = ::deleteEngine(baseDir_, name);
    if (deleted.catalogue) engineLoadDialog().setEntries(*deleted.catalogue);
    if (!deleted.error.isEmpty()) throw UserError(deleted.error);
    Messages::show(this, label + QStringLiteral(" Deleted."));
    setEngineLabel(EditorTexts::NoEngine);
}

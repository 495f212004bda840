#pragma once
// The main window, the engine editor: four pages holding one engine definition,
// the File and Help menus, and what the commands of the other windows share.

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>

#include "engines/enginefile.h"
#include "files/listfile.h"
#include "sites/lprofile.h"
#include "sites/testsite.h"

class CategoryTranslationsPage;
class CheckAllWindow;
class CreateTestPage;
class EngineDataPage;
class TestEngineBinding;
class FieldTranslationsPage;
class PageSlot;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QListWidget;
class QTabWidget;
class QToolButton;
class ReadForm;
class ReplyViewer;
class StatusLed;
class Tengineload;

class Tmain : public QMainWindow {
    Q_OBJECT
  public:
    explicit Tmain(QWidget* parent = nullptr);
    ~Tmain() override;

    // The working directory when the window was made; every data path starts there.
    const QString& baseDir() const { return baseDir_; }

    Tform1& record() { return record_; }
    const Tsiteload& siteLoader() const { return siteLoader_; }
    // Built the first time it is needed: start-up does not show it.
    Tengineload& engineLoadDialog();
    // The pages after the first are built the first time they are shown or asked for; the
    // category rows, the first time they are shown or a box is asked for.
    FieldTranslationsPage& fieldsPage();
    CategoryTranslationsPage& categoriesPage();
    CreateTestPage& createTestPage();

    QString engineLabel() const;
    void setEngineLabel(const QString& text);

    // The editor as a definition in Windows-1252. When a box holds a character that
    // Windows-1252 cannot store, gives nothing and names that box's label in `badBox`.
    std::optional<EngineDefinition> readEditor(QString* badBox) const;
    // Sets every box and replaces the extra fields list.
    void fillEditor(const EngineDefinition& engine);
    // Empties the editor's boxes and resets the engine label; the extra fields stay.
    void clearAllFields();

    // The engine commands of the Create / Test page. Each throws UserError with the
    // message to show when it cannot be done; the editor is then unchanged.
    void loadEngine();
    void saveEngine();
    void deleteEngine();
    // Loads the named saved engine into the editor, as Load Engine does once a name is chosen.
    void openEngine(const QByteArray& name);
    // Engines > Check All Engines: opens its window, or raises the one already open.
    void checkAllEngines();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    FieldTranslationsPage* buildFieldsPage(int width);
    CreateTestPage* buildCreateTestPage();
    // Saves the editor as it stands; the message when it cannot be saved.
    std::optional<QString> saveEditor();
    void fillSiteBox();
    void showSiteNames(ListLines names);
    void loadSiteProfile(const QString& text);
    void focusChanged(QWidget* old, QWidget* now);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the site box's text names something a test can send: a profile with an
    // address, or an address that the address map knows.
    bool siteCanBeSent(const QString& site);
    void testEngine();

    QString baseDir_;
    bool shown_ = false;
    // Why the focus last moved, from its FocusIn event: only the user's own moves (mouse,
    // Tab, shortcut) carry the engine name to the Create / Test page.
    Qt::FocusReason lastFocusReason_ = Qt::OtherFocusReason;
    // Whether the engine's form asked for a CAPTCHA when Read Form read it: kept with the
    // definition, shown in no box.
    bool formHadCaptcha_ = false;
    Tengineload* engineLoad_ = nullptr;
    ReadForm* readForm_ = nullptr;
    TestEngineBinding* engineTest_ = nullptr;
    QPointer<CheckAllWindow> checkAll_;
    Tsiteload siteLoader_;
    Tform1 record_;

    QTabWidget* pages_;
    EngineDataPage* engineData_;
    PageSlot* fieldsSlot_;
    PageSlot* categoriesSlot_;
    PageSlot* createTestSlot_;
    // Null until built.
    FieldTranslationsPage* fields_ = nullptr;
    CategoryTranslationsPage* categories_ = nullptr;
    CreateTestPage* createTest_ = nullptr;
    // The site box's list, read when the window is first shown, until the box is built.
    std::optional<ListLines> siteNames_;

    // The named controls of the pages; those of a page not built yet are null.
    QLineEdit* aeenginename;
    QLineEdit* aeurl;
    QComboBox* aemethod;
    QLineEdit* aeaction;
    QPushButton* btnReadForm;
    QComboBox* aecharset;
    QCheckBox* aesession;
    QLineEdit* aefresh;
    QListWidget* extralist = nullptr;
    QLabel* Label178 = nullptr;
    QToolButton* btn1 = nullptr;
    QToolButton* btn2 = nullptr;
    QToolButton* btn3 = nullptr;
    QToolButton* btn4 = nullptr;
    QToolButton* ExplorerButton1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    StatusLed* Led = nullptr;
    ReplyViewer* viewer = nullptr;

    QAction* actionLoadEngine;
    QAction* actionSaveEngine;
    QAction* actionDeleteEngine;
    QAction* actionTestEngine;
    QAction* actionCancelTest;
    QAction* actionReadForm;
    QAction* actionClearAllFields;
    QAction* actionExit;
    QAction* actionCheckAllEngines;
    QAction* actionHelp;
    QAction* actionHomePage;
    QAction* actionAbout;
};

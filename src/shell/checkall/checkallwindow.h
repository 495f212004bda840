#pragma once
// The "Check All Engines" window: every engine's add page compared with its definition, the
// results in a table as they come, with Cancel, sorting, CSV export and the way back to the
// editor.

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "engines/enginefile.h"
#include "check/enginecheck.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class ReadForm;

class CheckAllWindow : public QWidget {
    Q_OBJECT
  public:
    enum Column { EngineColumn, VerdictColumn, DetailsColumn, TimeColumn };

    // What the window needs of the editor.
    struct Editor {
        // Loads the named engine into the editor; throws UserError when it cannot.
        std::function<void(const QByteArray& name)> open;
        // Puts a definition into the editor without saving it.
        std::function<void(const EngineDefinition&)> fill;
    };

    // Asks where Export to CSV writes; an empty answer exports nothing.
    using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    // Tests answer here instead of the file dialog; nullptr restores the dialog.
    static void setFileChooser(FileChooser chooser);

    CheckAllWindow(QString baseDir, Editor editor, QWidget* parent = nullptr);
    ~CheckAllWindow() override;

    // Starts checking every engine of the catalogue anew.
    void start();
    EngineCheck* check() const { return check_; }

    // Export to CSV: the table as shown, its header first.
    void exportCsv();
    // "Update from page" on the selected Changed row: Read Form's review of its add page.
    void updateFromPage();

    QTableWidget* const table;
    QProgressBar* const progress;
    QLabel* const status;
    QPushButton* const cancelButton;
    QPushButton* const updateButton;
    QPushButton* const exportButton;
    QPushButton* const closeButton;

    // Text of the verdict of an engine whose add page is being read.
    static const QString CheckingText;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void addRow(const EngineCheckRow& row);
    void addCheckingRow(const QByteArray& engine);
    // Puts an engine's row in the table, in place of its "Checking..." row if it has one;
    // gives the row's first cell.
    QTableWidgetItem* fillRow(const QByteArray& engineName, const QString& verdictShown,
                              int verdictKey, int verdictCode, const QString& details, qint64 ms);
    // Takes away the rows of engines still being read: a cancelled check gives them no verdict.
    void dropCheckingRows();
    void showProgress();
    void selectionChanged();
    QByteArray engineAt(int row) const;

    QString baseDir_;
    Editor editor_;
    EngineCheck* check_;
    QPointer<ReadForm> readForm_;
    bool cancelled_ = false;
    QHash<QByteArray, QTableWidgetItem*> checking_; // engine name -> its row's first cell
};

#pragma once
// The "New Engines from Addresses" window: a list of add pages read at once, each page's
// proposed engine in a table to review, rename and save.

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

#include "check/bulkread.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class NewEnginesWindow : public QWidget {
    Q_OBJECT
  public:
    enum Column {
        SaveColumn,
        NameColumn,
        AddressColumn,
        VerdictColumn,
        FieldsColumn,
        WarningsColumn
    };

    // Asks which file of addresses to open; an empty answer opens nothing.
    using FileChooser = std::function<QString(QWidget* parent)>;
    // Tests answer here instead of the file dialog; nullptr restores the dialog.
    static void setFileChooser(FileChooser chooser);

    explicit NewEnginesWindow(QString baseDir, QWidget* parent = nullptr);
    ~NewEnginesWindow() override;

    // Puts the addresses of a text or CSV file into the box.
    void openFile(const QString& path);
    // Reads every address of the box anew; the lines skipped are listed.
    void readPages();
    void cancel();
    // Read Form's review of the row's page; what the user takes is kept for the row.
    void review(int row);
    // Saves the ticked rows and tells how it went.
    void saveSelected();

    BulkRead* bulk() const { return bulk_; }
    // The definition Save Selected writes for a row of the table.
    EngineDefinition definitionAt(int row) const;

    QPlainTextEdit* const addresses;
    QPushButton* const openButton;
    QPushButton* const readButton;
    QPushButton* const cancelButton;
    QProgressBar* const progress;
    QLabel* const status;
    QPlainTextEdit* const skipped;
    QTableWidget* const table;
    QPushButton* const reviewButton;
    QPushButton* const saveButton;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Row {
        NewEngineRow read;
        bool replace = false; // the user named it after an engine that exists, and agreed
        bool saved = false;
    };

    void addRow(const NewEngineRow& row);
    void nameEdited(QTableWidgetItem* item);
    void showProgress();
    int rowOf(int tableRow) const;
    QSet<QByteArray> existingNames() const;

    QString baseDir_;
    BulkRead* bulk_;
    QList<Row> rows_; // by arrival; each table row holds its index
    bool cancelled_ = false;
    bool filling_ = false; // the table changes by the program, not the user
};

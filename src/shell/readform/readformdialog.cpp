#include "shell/readform/readformdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engines/categories.h"
#include "files/cp1252.h"
#include "forms/review.h"
#include "shell/basepage.h"

namespace {

enum Column { NameColumn, ProposalColumn, EditorColumn, UseColumn };

const char* const FieldLabels[StandardFieldCount] = {
    "URL", "Title", "Description", "Category", "Keywords", "Name", "E-Mail", "Company",
    "Fax", "Phone", "Country",     "Zip",      "State",    "City", "Address"};

QTableWidget* proposalTable(int rows, const QString& nameHeader, const QString& proposalHeader) {
    auto* table = new QTableWidget(rows, 4);
    table->setHorizontalHeaderLabels({nameHeader, proposalHeader, "Now in the editor", "Take"});
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(ProposalColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(EditorColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(UseColumn, QHeaderView::ResizeToContents);
    return table;
}

void setRow(QTableWidget* table, int row, const QString& name, QComboBox* proposal,
            const QByteArray& now, bool take) {
    // The view deletes a replaced box only later; until then it must not show.
    if (QWidget* old = table->cellWidget(row, ProposalColumn)) old->hide();
    auto* nameItem = new QTableWidgetItem(name);
    table->setItem(row, NameColumn, nameItem);
    table->setCellWidget(row, ProposalColumn, proposal);
    table->setItem(row, EditorColumn, new QTableWidgetItem(fromCp1252(now)));
    auto* use = new QTableWidgetItem;
    use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    use->setCheckState(take ? Qt::Checked : Qt::Unchecked);
    table->setItem(row, UseColumn, use);
    // Picking another proposal means taking it.
    QObject::connect(proposal, &QComboBox::activated, table,
                     [use] { use->setCheckState(Qt::Checked); });
}

bool isTaken(const QTableWidget* table, int row) {
    return table->item(row, UseColumn)->checkState() == Qt::Checked;
}

// The proposal a row shows: the option's value, or the text typed in.
QString rowValue(const QTableWidget* table, int row) {
    const auto* box = static_cast<const QComboBox*>(table->cellWidget(row, ProposalColumn));
    const QVariant value = box->currentData();
    return value.isValid() ? value.toString() : box->currentText();
}

QString describeForm(const PageForm& form, const FormScore& score, int index) {
    QString name = form.id.isEmpty() ? form.name : form.id;
    if (!name.isEmpty()) name = QStringLiteral(" \"%1\"").arg(name);
    return QStringLiteral("Form %1%2: %3 %4 (%5 standard fields)")
        .arg(index + 1)
        .arg(name, form.method, form.action)
        .arg(score.matchedFields);
}

// The page's forms, described only when the list shows them: a page may hold 100,000.
class FormListModel : public QAbstractListModel {
  public:
    FormListModel(const PageReading& reading, QObject* parent)
        : QAbstractListModel(parent), reading_(reading) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(reading_.forms.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return describeForm(reading_.forms[index.row()], reading_.scores.value(index.row()),
                            index.row());
    }

  private:
    const PageReading& reading_;
};

// The category rows' one shared list: no translation, the form's first options, and each
// proposal that none of those sends. `rowOf` finds an entry by the value it sends.
QStandardItemModel* categoryModel(const QList<ReviewOption>& options,
                                  const std::array<CategoryProposal, Categories::Count>& proposals,
                                  QHash<QString, int>& rowOf, QObject* parent) {
    auto* model = new QStandardItemModel(parent);
    auto add = [&](const QString& text, const QString& value) {
        auto* item = new QStandardItem(text);
        item->setData(value, Qt::UserRole);
        if (!rowOf.contains(value)) rowOf.insert(value, model->rowCount());
        model->appendRow(item);
    };
    add(QString(), QString());
    for (qsizetype i = 0; i < options.size() && i < ReadFormDialog::MaxListedChoices; ++i)
        add(options[i].text, options[i].value);
    for (const CategoryProposal& proposal : proposals)
        if (!proposal.value.isEmpty() && !rowOf.contains(proposal.value))
            add(proposal.text, proposal.value);
    return model;
}

} // namespace

ReadFormDialog::ReadFormDialog(const PageReading& reading, bool setsCookie,
                               const EngineDefinition& current, QWidget* parent)
    : QDialog(parent), formlist(new QComboBox), rfaction(new QLineEdit), rfmethod(new QComboBox),
      rfuseaction(new QCheckBox("Take")), rfusemethod(new QCheckBox("Take")),
      rffields(proposalTable(StandardFieldCount, "Field", "The form's control")),
      rfextras(new QListWidget),
      rfcats(proposalTable(Categories::Count, "Category", "The form's option")),
      rfcatcount(new QLabel),
      rfcatfilter(new QCheckBox("Show only the categories with a proposal")), rfusecharset(new QCheckBox), rfusesession(new QCheckBox),
      rfwarnings(new QLabel), reading_(reading), setsCookie_(setsCookie), current_(current) {
    setWindowTitle("Read Form");
    setObjectName("ReadFormDialog");
    PageParts::setHelpContext(this, HelpTopic::ReadForm);
    formlist->setObjectName("formlist");
    rfaction->setObjectName("rfaction");
    rfmethod->setObjectName("rfmethod");
    rfuseaction->setObjectName("rfuseaction");
    rfusemethod->setObjectName("rfusemethod");
    rffields->setObjectName("rffields");
    rfextras->setObjectName("rfextras");
    rfcats->setObjectName("rfcats");
    rfcatcount->setObjectName("rfcatcount");
    rfcatfilter->setObjectName("rfcatfilter");
    rfusecharset->setObjectName("rfusecharset");
    rfusesession->setObjectName("rfusesession");
    rfwarnings->setObjectName("rfwarnings");
    rfaction->setMaxLength(INT_MAX);
    rfmethod->addItems({"POST", "GET"});
    // A form may send 100,000 fields: rows of one height, laid out in batches.
    rfextras->setUniformItemSizes(true);
    rfextras->setLayoutMode(QListView::Batched);
    rfwarnings->setWordWrap(true);
    rfwarnings->setTextFormat(Qt::PlainText);
    rfwarnings->setStyleSheet("color: #a00000");

    formlist->setModel(new FormListModel(reading_, this));
    // Sized without measuring every form's text.
    formlist->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    formlist->setMinimumContentsLength(60);

    auto* formPage = new QWidget;
    auto* formLayout = new QFormLayout(formPage);
    formLayout->addRow(PageParts::buddyLabel("Form:", formlist), formlist);
    if (reading_.close)
        formLayout->addRow(new QLabel("Another form of the page looks nearly as likely: "
                                      "check that this is the one that adds sites."));
    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(rfaction, 1);
    actionRow->addWidget(rfuseaction);
    formLayout->addRow(PageParts::buddyLabel("Action:", rfaction), actionRow);
    auto* methodRow = new QHBoxLayout;
    methodRow->addWidget(rfmethod, 1);
    methodRow->addWidget(rfusemethod);
    formLayout->addRow(PageParts::buddyLabel("Method:", rfmethod), methodRow);
    formLayout->addRow(rfusecharset);
    formLayout->addRow(rfusesession);
    formLayout->addRow(rfwarnings);

    auto* categoriesPage = new QWidget;
    auto* categoriesLayout = new QVBoxLayout(categoriesPage);
    auto* categoriesHead = new QHBoxLayout;
    categoriesHead->addWidget(rfcatcount);
    categoriesHead->addStretch(1);
    categoriesHead->addWidget(rfcatfilter);
    categoriesLayout->addLayout(categoriesHead);
    connect(rfcatfilter, &QCheckBox::toggled, this, &ReadFormDialog::filterCategories);
    categoriesLayout->addWidget(rfcats, 1);

    auto* tabs = new QTabWidget;
    tabs->addTab(formPage, "Form");
    tabs->addTab(rffields, "Fields");
    tabs->addTab(rfextras, "Extra Fields");
    tabs->addTab(categoriesPage, "Categories");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("rfok");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("rfcancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    resize(760, 540);

    const int first = qMax(0, firstFormShown(reading_));
    formlist->setCurrentIndex(first);
    showForm(first);
    connect(formlist, &QComboBox::currentIndexChanged, this, &ReadFormDialog::showForm);
}

int ReadFormDialog::chosenForm() const {
    return formlist->currentIndex();
}

void ReadFormDialog::chooseForm(int index) {
    formlist->setCurrentIndex(index);
}

void ReadFormDialog::showForm(int index) {
    if (index < 0 || index >= reading_.forms.size()) return;
    const PageForm& form = reading_.forms[index];
    // The first form's proposal may come with the reading, made off this thread.
    const bool ready = index == firstFormShown(reading_) && reading_.firstProposal;
    proposal_ = ready ? *reading_.firstProposal : proposeDefinition(form);

    const ReviewTicks ticks = defaultTicks(proposal_, current_, setsCookie_);
    rfaction->setText(proposal_.action);
    rfmethod->setCurrentText(proposal_.method);
    rfuseaction->setChecked(ticks.action);
    rfusemethod->setChecked(ticks.method);

    // The boxes of a page share their lists, which show a bounded number of choices.
    const QStringList names = fieldChoices(form);
    auto* nameModel = new QStringListModel(names.first(qMin(names.size(), MaxListedChoices)), this);
    for (int f = 0; f < StandardFieldCount; ++f) {
        auto* box = new QComboBox;
        box->setEditable(true);
        box->setModel(nameModel);
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->lineEdit()->setMaxLength(INT_MAX);
        box->setCurrentText(proposal_.fields[f]);
        setRow(rffields, f, FieldLabels[f], box, current_.fields[f], ticks.fields[f]);
    }

    rfextras->clear();
    for (const ReviewExtra& extra : reviewExtras(proposal_, current_)) {
        auto* item = new QListWidgetItem(extra.text);
        const bool storable = !extra.entry.isEmpty();
        item->setFlags(storable ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::NoItemFlags);
        item->setCheckState(extra.ticked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, extra.entry);
        rfextras->addItem(item);
    }

    // What a category row takes is the option's value.
    const QList<ReviewOption> options =
        categoryOptions(form, proposal_.fields[static_cast<int>(StandardField::Category)]);
    QHash<QString, int> rowOf;
    QStandardItemModel* categories = categoryModel(options, proposal_.categories, rowOf, this);
    int proposed = 0;
    for (int i = 0; i < Categories::Count; ++i) {
        auto* box = new QComboBox;
        box->setModel(categories);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setCurrentIndex(rowOf.value(proposal_.categories[i].value, 0));
        if (!proposal_.categories[i].value.isEmpty()) ++proposed;
        setRow(rfcats, i, fromCp1252(Categories::name(i)), box, current_.categories[i],
               ticks.categories[i]);
    }
    rfcatcount->setText(
        QStringLiteral("%1 of %2 categories got a proposal.").arg(proposed).arg(Categories::Count));
    // A handful of proposals among every category is found at once when the rest stand aside.
    rfcatfilter->setEnabled(proposed > 0);
    rfcatfilter->setChecked(proposed > 0);
    filterCategories();

    const QString charset = proposal_.charset;
    rfusecharset->setText(QStringLiteral("Encode the submission in the form's charset, %1")
                              .arg(charset.isEmpty() ? QStringLiteral("windows-1252") : charset));
    rfusecharset->setChecked(ticks.charset);
    rfusesession->setText(proposal_.freshFields.isEmpty()
                              ? QStringLiteral("Open the add page first (it sets a cookie)")
                              : QStringLiteral("Open the add page first and fetch fresh: %1")
                                    .arg(proposal_.freshFields.join(u' ')));
    rfusesession->setChecked(ticks.session);
    rfusesession->setVisible(ticks.session);

    rfwarnings->setText(proposal_.warnings.join(u'\n'));
    rfwarnings->setVisible(!proposal_.warnings.isEmpty());
}

EngineDefinition ReadFormDialog::result() const {
    ReviewTaken taken;
    if (rfuseaction->isChecked()) taken.action = rfaction->text();
    if (rfusemethod->isChecked()) taken.method = rfmethod->currentText();
    for (int f = 0; f < StandardFieldCount; ++f)
        if (isTaken(rffields, f)) taken.fields[f] = rowValue(rffields, f);
    for (int i = 0; i < Categories::Count; ++i)
        if (isTaken(rfcats, i)) taken.categories[i] = rowValue(rfcats, i);
    for (int row = 0; row < rfextras->count(); ++row) {
        const QListWidgetItem* item = rfextras->item(row);
        if (item->checkState() == Qt::Checked)
            taken.extras.append(item->data(Qt::UserRole).toString());
    }
    taken.charset = rfusecharset->isChecked();
    taken.session = rfusesession->isChecked();
    return mergeReview(current_, proposal_, taken);
}

void ReadFormDialog::filterCategories() {
    const bool onlyProposed = rfcatfilter->isChecked();
    for (int i = 0; i < Categories::Count; ++i)
        rfcats->setRowHidden(i, onlyProposed && proposal_.categories[i].value.isEmpty());
}

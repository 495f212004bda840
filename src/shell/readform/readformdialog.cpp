#include "shell/readform/readformdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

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
    // Only the proposal column edits, in its row's box.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(ProposalColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(EditorColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(UseColumn, QHeaderView::ResizeToContents);
    return table;
}

// The row's name, what the editor holds and the tick; the proposal column is the caller's.
QTableWidgetItem* setRowItems(QTableWidget* table, int row, const QString& name,
                              const QByteArray& now, bool take) {
    auto* nameItem = new QTableWidgetItem(name);
    nameItem->setFlags(Qt::ItemIsEnabled);
    table->setItem(row, NameColumn, nameItem);
    auto* nowItem = new QTableWidgetItem(fromCp1252(now));
    nowItem->setFlags(Qt::ItemIsEnabled);
    table->setItem(row, EditorColumn, nowItem);
    auto* use = new QTableWidgetItem;
    use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    use->setCheckState(take ? Qt::Checked : Qt::Unchecked);
    table->setItem(row, UseColumn, use);
    return use;
}

// A row's proposal: the text shown and the value taken, which the row's box changes.
QTableWidgetItem* choiceItem(const QString& text, const QString& value) {
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::UserRole, value);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
    return item;
}

bool isTaken(const QTableWidget* table, int row) {
    return table->item(row, UseColumn)->checkState() == Qt::Checked;
}

// The proposal a row takes: the option's value, or the name typed in.
QString rowValue(const QTableWidget* table, int row) {
    return table->item(row, ProposalColumn)->data(Qt::UserRole).toString();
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

// The extra fields list: the form's entries, then the editor's entries it does not send. A
// row's tick is worked out when the row shows, so that a form of 100,000 fields opens at once.
class ExtrasModel : public QAbstractListModel {
  public:
    ExtrasModel(const FormProposal& proposal, const ReviewLists& lists, EditorExtras editor,
                QObject* parent)
        : QAbstractListModel(parent), proposed_(proposal.extras), rows_(lists.extras),
          editor_(std::move(editor)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size() + editor_.removals.size());
    }
    const ReviewExtra& extra(int row) const {
        return row < rows_.size() ? rows_[row] : editor_.removals[row - rows_.size()];
    }
    bool ticked(int row) const {
        if (const auto changed = changed_.constFind(row); changed != changed_.cend())
            return *changed;
        // The editor's own value of a name the form sends stays unless the user ticks it.
        return extra(row).ticked &&
               (row >= rows_.size() || !editor_.kept.contains(proposed_[row].name));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return extra(index.row()).text;
        if (role == Qt::CheckStateRole) return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid() || extra(index.row()).entry.isEmpty()) return Qt::NoItemFlags;
        return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
        changed_.insert(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

  private:
    QList<ProposedExtra> proposed_;
    QList<ReviewExtra> rows_;
    EditorExtras editor_;
    QHash<int, bool> changed_; // the rows the user ticked or unticked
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
    for (qsizetype i = 0; i < options.size() && i < ReviewLists::MaxListedChoices; ++i)
        add(options[i].text, options[i].value);
    for (const CategoryProposal& proposal : proposals)
        if (!proposal.value.isEmpty() && !rowOf.contains(proposal.value))
            add(proposal.text, proposal.value);
    return model;
}

} // namespace

// A row's proposal in a review table, picked in a box that opens on the row alone, so that a
// table needs no box per row: the rows share the box's list. A field's box also takes a name
// typed in; a category's takes only the form's options.
class ChoiceDelegate : public QStyledItemDelegate {
  public:
    ChoiceDelegate(bool typed, QObject* parent) : QStyledItemDelegate(parent), typed_(typed) {}
    // `rowOf` finds an entry by the value it sends.
    void setChoices(QAbstractItemModel* choices, QHash<QString, int> rowOf) {
        choices_ = choices;
        rowOf_ = std::move(rowOf);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setModel(choices_);
        if (typed_) {
            box->setEditable(true);
            box->setCompleter(nullptr);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->lineEdit()->setMaxLength(INT_MAX);
        }
        // What the box shows is the row's at once, as with a box of the row's own: OK takes
        // it even while the box is open.
        auto* self = const_cast<ChoiceDelegate*>(this);
        auto commit = [self, box] { emit self->commitData(box); };
        if (typed_)
            connect(box, &QComboBox::currentTextChanged, this, commit);
        else
            connect(box, &QComboBox::currentIndexChanged, this, commit);
        connect(box, &QComboBox::activated, this, [self, box] { emit self->closeEditor(box); });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        const QString value = index.data(Qt::UserRole).toString();
        // The row's own commits come back here: a box that shows them already is left alone,
        // its cursor where the user put it.
        if (typed_ && box->currentText() != value)
            box->setCurrentText(value);
        else if (!typed_ && box->currentData().toString() != value)
            box->setCurrentIndex(rowOf_.value(value, 0));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const auto* box = static_cast<const QComboBox*>(editor);
        QString text = box->currentText();
        QString value = text;
        if (!typed_) {
            if (box->currentIndex() < 0) return;
            value = box->currentData().toString();
        }
        if (value == index.data(Qt::UserRole).toString()) return;
        model->setItemData(index, {{Qt::DisplayRole, text}, {Qt::UserRole, value}});
        // Picking another proposal means taking it.
        model->setData(index.siblingAtColumn(UseColumn), Qt::Checked, Qt::CheckStateRole);
    }

  private:
    bool typed_;
    QAbstractItemModel* choices_ = nullptr;
    QHash<QString, int> rowOf_;
};

ReadFormDialog::ReadFormDialog(const PageReading& reading, bool setsCookie,
                               const EngineDefinition& current, QWidget* parent)
    : QDialog(parent), formlist(new QComboBox), rfaction(new QLineEdit), rfmethod(new QComboBox),
      rfuseaction(new QCheckBox("Take")), rfusemethod(new QCheckBox("Take")),
      rffields(proposalTable(StandardFieldCount, "Field", "The form's control")),
      rfextras(new QListView),
      rfcats(proposalTable(Categories::Count, "Category", "The form's option")),
      rfcatcount(new QLabel),
      rfcatfilter(new QCheckBox("Show only the categories with a proposal")),
      rfusecharset(new QCheckBox), rfusesession(new QCheckBox), rfwarnings(new QLabel),
      fieldDelegate_(new ChoiceDelegate(true, this)),
      optionDelegate_(new ChoiceDelegate(false, this)), reading_(reading), setsCookie_(setsCookie),
      current_(current) {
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
    rffields->setItemDelegateForColumn(ProposalColumn, fieldDelegate_);
    rfcats->setItemDelegateForColumn(ProposalColumn, optionDelegate_);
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
    // Read without a copy: the page's forms are shared with the reading.
    const PageForm& form = std::as_const(reading_.forms)[index];
    // The first form's proposal and lists may come with the reading, made off this thread.
    const bool ready = index == firstFormShown(reading_) && reading_.firstProposal;
    proposal_ = ready ? *reading_.firstProposal : proposeDefinition(form);
    const ReviewLists lists =
        ready && reading_.firstLists ? *reading_.firstLists : reviewLists(form, proposal_);

    const ReviewTicks ticks = defaultTicks(proposal_, current_, setsCookie_);
    rfaction->setText(proposal_.action);
    rfmethod->setCurrentText(proposal_.method);
    rfuseaction->setChecked(ticks.action);
    rfusemethod->setChecked(ticks.method);

    // The boxes of a form share their lists, which show a bounded number of choices.
    fieldDelegate_->setChoices(new QStringListModel(lists.fieldNames, this), {});
    for (int f = 0; f < StandardFieldCount; ++f) {
        rffields->setItem(f, ProposalColumn, choiceItem(proposal_.fields[f], proposal_.fields[f]));
        setRowItems(rffields, f, FieldLabels[f], current_.fields[f], ticks.fields[f]);
    }

    QAbstractItemModel* oldExtras = rfextras->model();
    rfextras->setModel(new ExtrasModel(proposal_, lists, editorExtras(lists, current_), this));
    if (oldExtras) oldExtras->deleteLater();

    // What a category row takes is the option's value.
    QHash<QString, int> rowOf;
    QStandardItemModel* categories =
        categoryModel(lists.categoryOptions, proposal_.categories, rowOf, this);
    int proposed = 0;
    for (int i = 0; i < Categories::Count; ++i) {
        const QModelIndex option =
            categories->index(rowOf.value(proposal_.categories[i].value, 0), 0);
        rfcats->setItem(i, ProposalColumn,
                        choiceItem(option.data().toString(), option.data(Qt::UserRole).toString()));
        if (!proposal_.categories[i].value.isEmpty()) ++proposed;
        setRowItems(rfcats, i, fromCp1252(Categories::name(i)), current_.categories[i],
                    ticks.categories[i]);
    }
    optionDelegate_->setChoices(categories, std::move(rowOf));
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
    const auto* extras = static_cast<const ExtrasModel*>(rfextras->model());
    for (int row = 0; extras && row < extras->rowCount(); ++row) {
        if (!extras->ticked(row)) continue;
        const ReviewExtra& extra = extras->extra(row);
        (extra.removal ? taken.removed : taken.extras).append(extra.entry);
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

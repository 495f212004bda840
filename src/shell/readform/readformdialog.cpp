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
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engines/categories.h"
#include "files/cp1252.h"
#include "shell/basepage.h"

namespace {

enum Column { NameColumn, ProposalColumn, EditorColumn, UseColumn };

const char* const FieldLabels[StandardFieldCount] = {
    "URL", "Title", "Description", "Category", "Keywords", "Name", "E-Mail", "Company",
    "Fax", "Phone", "Country",     "Zip",      "State",    "City", "Address"};

// A box that holds nothing worth keeping: empty, or the "http://" a new engine starts with.
bool holdsNothing(const QByteArray& value) {
    const QByteArray text = value.trimmed();
    return text.isEmpty() || text == "http://" || text == "https://";
}

// Ticked when taking the proposal loses nothing the user typed.
bool takenByDefault(const QString& proposal, const QByteArray& now) {
    if (proposal.isEmpty()) return false;
    return holdsNothing(now) || fromCp1252(now) == proposal;
}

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

// The proposal of a row as the definition file stores it; nothing when it cannot.
std::optional<QByteArray> rowValue(const QTableWidget* table, int row) {
    const auto* box = static_cast<const QComboBox*>(table->cellWidget(row, ProposalColumn));
    const QVariant value = box->currentData();
    return toCp1252(value.isValid() ? value.toString() : box->currentText());
}

QString describeForm(const PageForm& form, const FormScore& score, int index) {
    QString name = form.id.isEmpty() ? form.name : form.id;
    if (!name.isEmpty()) name = QStringLiteral(" \"%1\"").arg(name);
    return QStringLiteral("Form %1%2: %3 %4 (%5 standard fields)")
        .arg(index + 1)
        .arg(name, form.method, form.action)
        .arg(score.matchedFields);
}

// "name=value" as the extra fields list shows an entry.
QString extraText(const ProposedExtra& extra) {
    return extra.name + u',' + extra.value;
}

QByteArray extraName(const QByteArray& entry) {
    const qsizetype comma = entry.indexOf(',');
    return comma < 0 ? entry : entry.left(comma);
}

} // namespace

ReadFormDialog::ReadFormDialog(const PageReading& reading, bool setsCookie,
                               const EngineDefinition& current, QWidget* parent)
    : QDialog(parent), formlist(new QComboBox), rfaction(new QLineEdit), rfmethod(new QComboBox),
      rfuseaction(new QCheckBox("Take")), rfusemethod(new QCheckBox("Take")),
      rffields(proposalTable(StandardFieldCount, "Field", "The form's control")),
      rfextras(new QListWidget),
      rfcats(proposalTable(Categories::Count, "Category", "The form's option")),
      rfcatcount(new QLabel), rfusecharset(new QCheckBox), rfusesession(new QCheckBox),
      rfwarnings(new QLabel), reading_(reading), setsCookie_(setsCookie), current_(current) {
    setWindowTitle("Read Form");
    setObjectName("ReadFormDialog");
    formlist->setObjectName("formlist");
    rfaction->setObjectName("rfaction");
    rfmethod->setObjectName("rfmethod");
    rfuseaction->setObjectName("rfuseaction");
    rfusemethod->setObjectName("rfusemethod");
    rffields->setObjectName("rffields");
    rfextras->setObjectName("rfextras");
    rfcats->setObjectName("rfcats");
    rfcatcount->setObjectName("rfcatcount");
    rfusecharset->setObjectName("rfusecharset");
    rfusesession->setObjectName("rfusesession");
    rfwarnings->setObjectName("rfwarnings");
    rfaction->setMaxLength(INT_MAX);
    rfmethod->addItems({"POST", "GET"});
    rfwarnings->setWordWrap(true);
    rfwarnings->setTextFormat(Qt::PlainText);
    rfwarnings->setStyleSheet("color: #a00000");

    for (int i = 0; i < reading_.forms.size(); ++i)
        formlist->addItem(describeForm(reading_.forms[i], reading_.scores.value(i), i));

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
    categoriesLayout->addWidget(rfcatcount);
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

    const int first = reading_.chosen >= 0 ? reading_.chosen : 0;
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
    proposal_ = proposeDefinition(form);

    rfaction->setText(proposal_.action);
    rfmethod->setCurrentText(proposal_.method);
    rfuseaction->setChecked(takenByDefault(proposal_.action, current_.action));
    rfusemethod->setChecked(holdsNothing(current_.action) ||
                            fromCp1252(current_.method) == proposal_.method);

    // The controls a field can name: every named control a user fills in or picks from.
    QStringList names{QString()};
    for (const FormControl& control : form.controls)
        if (!control.name.isEmpty() && !names.contains(control.name) && control.type != u"hidden" &&
            control.type != u"submit" && control.type != u"image" && control.type != u"button" &&
            control.type != u"reset")
            names.append(control.name);
    for (int f = 0; f < StandardFieldCount; ++f) {
        auto* box = new QComboBox;
        box->setEditable(true);
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(names);
        box->setCurrentText(proposal_.fields[f]);
        setRow(rffields, f, FieldLabels[f], box, current_.fields[f],
               takenByDefault(proposal_.fields[f], current_.fields[f]));
    }

    rfextras->clear();
    for (const ProposedExtra& extra : proposal_.extras) {
        const bool storable = extra.fitsCp1252 && toCp1252(extraText(extra)).has_value();
        auto* item = new QListWidgetItem(
            storable ? extraText(extra)
                     : extraText(extra) + "  (left out: an engine file cannot hold this text)");
        item->setFlags(storable ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::NoItemFlags);
        // An entry of the same name that holds another value is the user's: keep it.
        bool clashes = false;
        for (const QByteArray& entry : current_.extraFields)
            if (fromCp1252(extraName(entry)) == extra.name && fromCp1252(entry) != extraText(extra))
                clashes = true;
        item->setCheckState(storable && !clashes ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, storable ? extraText(extra) : QString());
        rfextras->addItem(item);
    }

    // The category control's options, by their text; what a row takes is the option's value.
    const int categoryControl = [&] {
        for (int c = 0; c < form.controls.size(); ++c)
            if (!proposal_.fields[static_cast<int>(StandardField::Category)].isEmpty() &&
                form.controls[c].name ==
                    proposal_.fields[static_cast<int>(StandardField::Category)])
                return c;
        return -1;
    }();
    int proposed = 0;
    for (int i = 0; i < Categories::Count; ++i) {
        auto* box = new QComboBox;
        box->addItem(QString(), QString());
        if (categoryControl >= 0) {
            for (int c = categoryControl; c < form.controls.size(); ++c) {
                const FormControl& control = form.controls[c];
                if (control.name != form.controls[categoryControl].name) continue;
                for (const SelectOption& option : control.options)
                    box->addItem(option.group.isEmpty() ? option.text
                                                        : option.group + " / " + option.text,
                                 option.value);
                if (control.type == u"radio")
                    box->addItem(control.label.isEmpty() ? control.value : control.label,
                                 control.value);
            }
        }
        const CategoryProposal& proposal = proposal_.categories[i];
        if (!proposal.value.isEmpty()) {
            ++proposed;
            int at = box->findData(proposal.value);
            if (at < 0) {
                box->addItem(proposal.text, proposal.value);
                at = box->count() - 1;
            }
            box->setCurrentIndex(at);
        }
        setRow(rfcats, i, fromCp1252(Categories::name(i)), box, current_.categories[i],
               takenByDefault(proposal.value, current_.categories[i]));
    }
    rfcatcount->setText(
        QStringLiteral("%1 of %2 categories got a proposal.").arg(proposed).arg(Categories::Count));

    const QString charset = proposal_.charset;
    rfusecharset->setText(QStringLiteral("Encode the submission in the form's charset, %1")
                              .arg(charset.isEmpty() ? QStringLiteral("windows-1252") : charset));
    rfusecharset->setChecked(!charset.isEmpty());
    const bool session = !proposal_.freshFields.isEmpty() || setsCookie_;
    rfusesession->setText(proposal_.freshFields.isEmpty()
                              ? QStringLiteral("Open the add page first (it sets a cookie)")
                              : QStringLiteral("Open the add page first and fetch fresh: %1")
                                    .arg(proposal_.freshFields.join(u' ')));
    rfusesession->setChecked(session);
    rfusesession->setVisible(session);

    rfwarnings->setText(proposal_.warnings.join(u'\n'));
    rfwarnings->setVisible(!proposal_.warnings.isEmpty());
}

EngineDefinition ReadFormDialog::result() const {
    EngineDefinition engine = current_;
    if (rfuseaction->isChecked())
        if (auto action = toCp1252(rfaction->text())) engine.action = *action;
    if (rfusemethod->isChecked()) engine.method = rfmethod->currentText().toLatin1();
    for (int f = 0; f < StandardFieldCount; ++f)
        if (isTaken(rffields, f))
            if (auto value = rowValue(rffields, f)) engine.fields[f] = *value;
    for (int i = 0; i < Categories::Count; ++i)
        if (isTaken(rfcats, i))
            if (auto value = rowValue(rfcats, i)) engine.categories[i] = *value;
    for (int row = 0; row < rfextras->count(); ++row) {
        const QListWidgetItem* item = rfextras->item(row);
        if (item->checkState() != Qt::Checked) continue;
        const std::optional<QByteArray> entry = toCp1252(item->data(Qt::UserRole).toString());
        if (!entry) continue;
        // A taken entry replaces the editor's entry of the same name, else it is added.
        const QByteArray name = extraName(*entry);
        auto same = std::find_if(engine.extraFields.begin(), engine.extraFields.end(),
                                 [&](const QByteArray& e) { return extraName(e) == name; });
        if (same != engine.extraFields.end())
            *same = *entry;
        else
            engine.extraFields.append(*entry);
    }
    if (rfusecharset->isChecked())
        if (auto charset = toCp1252(proposal_.charset)) engine.options.charset = *charset;
    if (rfusesession->isChecked()) {
        engine.options.openAddPageFirst = true;
        engine.options.freshFields.clear();
        for (const QString& name : proposal_.freshFields)
            if (auto bytes = toCp1252(name)) engine.options.freshFields.append(*bytes);
    }
    return engine;
}

#include "shell/readform/readform.h"

#include <QProgressDialog>

#include "shell/basepage.h"
#include "shell/guard.h"
#include "shell/messages.h"
#include "shell/readform/readformdialog.h"
#include "net/pagefetch.h"
#include "forms/pagereader.h"

ReadForm::ReadForm(Editor editor)
    : QObject(editor.window), editor_(std::move(editor)), fetch_(new PageFetch(this)) {
    setObjectName("readForm");
    connect(fetch_, &PageFetch::fetched, this,
            [this] { guarded(editor_.window, [this] { review(); }); });
    connect(fetch_, &PageFetch::failed, this, [this](const QString& message) {
        const QString address = fetch_->page().address.isEmpty()
                                    ? editor_.addPage().trimmed()
                                    : fetch_->page().address.toString();
        stop();
        Messages::show(editor_.window,
                       QStringLiteral("Read Form could not read %1: %2").arg(address, message));
    });
}

ReadForm::~ReadForm() = default;

bool ReadForm::isRunning() const {
    return progress_ != nullptr;
}

void ReadForm::readForm() {
    if (isRunning()) return;
    const QString address = editor_.addPage().trimmed();
    if (const QString problem = PageFetch::unusableAddress(address); !problem.isEmpty()) {
        Messages::show(editor_.window,
                       QStringLiteral("Read Form reads the add page named in \"URL for Engine "
                                      "Additions\": %1.")
                           .arg(problem));
        return;
    }
    // Each reading starts a session of its own.
    jar_ = {};
    progress_ = new QProgressDialog(QStringLiteral("Reading %1").arg(address), "Cancel", 0, 0,
                                    editor_.window);
    progress_->setObjectName("readFormProgress");
    progress_->setWindowTitle("Read Form");
    PageParts::setHelpContext(progress_, HelpTopic::ReadForm);
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        fetch_->cancel();
        stop();
    });
    progress_->show();
    emit runningChanged(true);
    fetch_->start(QUrl(address, QUrl::StrictMode), &jar_);
}

void ReadForm::stop() {
    if (!progress_) return;
    QProgressDialog* progress = progress_;
    progress_ = nullptr;
    progress->disconnect(this);
    progress->close();
    progress->deleteLater();
    emit runningChanged(false);
}

void ReadForm::review() {
    stop();
    const PageFetch::Page& page = fetch_->page();
    const PageReading reading = readPage(page.body, page.contentType, page.address);
    if (reading.forms.isEmpty()) {
        Messages::show(
            editor_.window,
            QStringLiteral("Read Form found no form on %1.").arg(page.address.toString()));
        return;
    }
    ReadFormDialog dialog(reading, page.setsCookie, editor_.read(), editor_.window);
    if (dialog.exec() == QDialog::Accepted) editor_.fill(dialog.result());
}

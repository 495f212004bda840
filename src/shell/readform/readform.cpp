/*
 * Fetches the editor's add page, has its forms read in the background and lets the user fill the
 * editor from one of them. readForm() starts fetch_, whose fetched signal leads to startReading();
 * the finished reading goes to review(), which opens the dialog. Success, failure, timeout and
 * Cancel all pass through stop(), which ends the running state. progress_ doubles as the running
 * flag, so it must be set exactly as long as a read is under way.
 */
#include "shell/readform/readform.h"

#include <QProgressDialog>
#include <QTimer>

#include "shell/basepage.h"
#include "shell/guard.h"
#include "shell/messages.h"
#include "shell/readform/readformdialog.h"
#include "net/pagefetch.h"
#include "forms/pagereadtask.h"

ReadForm::ReadForm(Editor editor)
    : QObject(editor.window), editor_(std::move(editor)), fetch_(new PageFetch(this)),
      readLimit_(new QTimer(this)) {
    setObjectName("readForm");
    readLimit_->setSingleShot(true);
    connect(readLimit_, &QTimer::timeout, this, [this] {
        const QString address = fetch_->page().address.toString();
        stop();
        Messages::show(editor_.window,
                       QStringLiteral("Read Form could not read %1: reading the page took longer "
                                      "than %2 seconds.")
                           .arg(address)
                           .arg(readLimitMs_ / 1000));
    });
    connect(fetch_, &PageFetch::fetched, this,
            [this] { guarded(editor_.window, [this] { startReading(); }); });
    connect(fetch_, &PageFetch::failed, this, [this](const QString& message) {
        // A fetch that failed early may have no page address yet; the one in the editor is named
        // then.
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
    // A range of 0 to 0 shows a busy indicator, as the length of the work is not known.
    progress_ = new QProgressDialog(QStringLiteral("Reading %1").arg(address), "Cancel", 0, 0,
                                    editor_.window);
    progress_->setObjectName("readFormProgress");
    progress_->setWindowTitle("Read Form");
    PageParts::setHelpContext(progress_, HelpTopic::ReadForm);
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumDuration(0);
    // With both switched off, the dialog stays until stop() takes it down.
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

// Does nothing for parts that are already gone, so it can be called at any stage and more than
// once.
void ReadForm::stop() {
    readLimit_->stop();
    if (reading_) {
        // The thread finishes on its own; its reading is dropped.
        reading_->disconnect(this);
        reading_->future().cancel();
        // Not a plain delete, since stop() also runs inside this watcher's own finished signal.
        reading_->deleteLater();
        reading_ = nullptr;
    }
    if (!progress_) return;
    QProgressDialog* progress = progress_;
    progress_ = nullptr;
    // Closing a QProgressDialog emits canceled; were it still connected, that would cancel the
    // fetch and enter stop() again.
    progress->disconnect(this);
    progress->close();
    progress->deleteLater();
    emit runningChanged(false);
}

void ReadForm::startReading() {
    const PageFetch::Page& page = fetch_->page();
    progress_->setLabelText(QStringLiteral("Reading the forms of %1").arg(page.address.toString()));
    reading_ = new QFutureWatcher<PageReading>(this);
    connect(reading_, &QFutureWatcherBase::finished, this, [this] {
        // Taken out of the future, so that this is its last holder.
        PageReading reading = reading_->future().takeResult();
        // Takes the progress box down before review() opens a box or dialog of its own.
        stop();
        guarded(editor_.window, [&] { review(reading); });
        // Comes last because review() uses the reading by reference until its dialog has closed.
        releaseInBackground(std::move(reading));
    });
    // Set after finished is connected, so that a future that ends at once is not missed.
    reading_->setFuture(readPageForReview(page.body, page.contentType, page.address));
    // The limit covers reading the forms only, not the download before it.
    readLimit_->start(readLimitMs_);
}

void ReadForm::review(const PageReading& reading) {
    const PageFetch::Page& page = fetch_->page();
    // A refusal is checked before the empty list, so the user gets the reason and not just "no
    // form".
    if (!reading.refusal.isEmpty()) {
        Messages::show(editor_.window, QStringLiteral("Read Form could not read %1: %2.")
                                           .arg(page.address.toString(), reading.refusal));
        return;
    }
    if (reading.forms.isEmpty()) {
        Messages::show(
            editor_.window,
            QStringLiteral("Read Form found no form on %1.").arg(page.address.toString()));
        return;
    }
    ReadFormDialog dialog(reading, page.setsCookie, editor_.read(), editor_.window);
    // The editor changes only on acceptance; closing the dialog any other way leaves it as it was.
    if (dialog.exec() == QDialog::Accepted) editor_.fill(dialog.result());
}

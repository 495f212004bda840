#pragma once
// Test Engine without its window: the checks before a test and the request it sends.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

#include "engines/enginefile.h"
#include "sites/testsite.h"
#include "net/httpclient.h"
#include "testrun/submission.h"

// What stops a test before the engine is saved: a name that cannot be saved is an error, as
// in Save; an engine whose definition file does not exist yet is told in a plain message.
struct TestStop {
    QString message;
    bool error = false;
};

// Checks the engine before a test. `engineName` is nothing when the name box holds a
// character that Windows-1252 lacks.
std::optional<TestStop> checkEngineSaved(const QString& baseDir,
                                         const std::optional<QByteArray>& engineName);

// What a test does once the engine is saved.
struct TestPlan {
    enum class Step {
        Send,          // send `method` to `url` with `body`
        NothingToSend, // the site has no address: nothing is sent, nothing is said
        UnknownMethod, // neither POST nor GET: nothing is sent
        Error,         // the test cannot go on: `message` for the error box
        FileMissing,   // the definition file is gone: `message` for a plain box
        Unreachable,   // the action cannot be requested: `message` as a network failure reads
    };
    Step step = Step::NothingToSend;
    QString message;
    HttpClient::Method method = HttpClient::Method::Get;
    QUrl url;
    QByteArray body; // form-encoded; a GET carries it in the address instead

    // What the request is formed from, for a test that first opens the add page.
    QUrl action;             // the action as typed
    QList<FormField> fields; // the submission, in Windows-1252
    EngineOptions options;   // the form's charset, the session choice, the fresh fields
    QString addPage;         // the add page's address as stored
};

// Encodes the plan's fields into its body (POST) or its address (GET).
void formRequest(TestPlan& plan);

// Builds the submission of `record` from the engine's definition file and forms the
// request to the action as typed. Fills the record's empty fields with their placeholders.
TestPlan planTestRequest(const QString& baseDir, const QString& engineNameText, Tform1& record,
                         const QByteArray& method, const QString& actionText);

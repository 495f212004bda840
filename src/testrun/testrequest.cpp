#include "testrun/testrequest.h"

#include <QFileInfo>

#include "engines/enginefile.h"
#include "files/cp1252.h"
#include "files/profilefile.h"
#include "testrun/formencode.h"
#include "testrun/submission.h"

namespace {

// Codes for a form action that cannot be sent to, as the network layer's own failures read.
constexpr int InvalidUrlCode = 12005;
constexpr int UnsupportedSchemeCode = 12006;

// Why the action cannot be requested, or nothing. Only http and https are ever requested: the
// network layer would also read local files and other schemes.
QString unusableAddress(const QString& text, const QUrl& url) {
    const QString scheme = url.scheme();
    if (url.isValid() && !url.isRelative() && scheme != QLatin1String("http") &&
        scheme != QLatin1String("https"))
        return QStringLiteral("%1: The address \"%2\" uses a scheme other than http or https")
            .arg(UnsupportedSchemeCode)
            .arg(text);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QStringLiteral("%1: The address \"%2\" is not a valid web address")
            .arg(InvalidUrlCode)
            .arg(text);
    return {};
}

TestPlan stop(TestPlan::Step step, QString message = {}) {
    TestPlan plan;
    plan.step = step;
    plan.message = std::move(message);
    return plan;
}

} // namespace

std::optional<TestStop> checkEngineSaved(const QString& baseDir,
                                         const std::optional<QByteArray>& engineName) {
    if (engineName && !isValidEngineName(*engineName))
        return TestStop{invalidEngineNameMessage(*engineName), true};
    // A name that Windows-1252 cannot hold was never saved: its file cannot exist.
    if (!engineName || !QFileInfo(definitionPath(baseDir, *engineName)).isFile())
        return TestStop{QStringLiteral("Please save this engine before testing it.")};
    return std::nullopt;
}

TestPlan planTestRequest(const QString& baseDir, const QString& engineNameText, Tform1& record,
                         const QByteArray& method, const QString& actionText) {
    const QString path = definitionPath(baseDir, toCp1252Lossy(engineNameText));
    if (!QFileInfo(path).isFile())
        return stop(TestPlan::Step::FileMissing, QStringLiteral("Data file for ") + engineNameText +
                                                     QStringLiteral(" missing."));

    const Submission submission = BuildSubmissionQuery(path, record);
    if (!submission.error.isEmpty()) return stop(TestPlan::Step::Error, submission.error);
    if (!submission.submit) return stop(TestPlan::Step::NothingToSend);

    const bool post = method == "POST";
    if (!post && method != "GET") return stop(TestPlan::Step::UnknownMethod);

    // The action exactly as typed, never guessed into some other address.
    QUrl url(actionText, QUrl::TolerantMode);
    if (const QString problem = unusableAddress(actionText, url); !problem.isEmpty())
        return stop(TestPlan::Step::Unreachable, problem);

    TestPlan plan;
    plan.step = TestPlan::Step::Send;
    const QByteArray charset = readEngineOptions(ProfileFile(path)).charset;
    const QByteArray encoded = formEncode(submission.fields, charset);
    if (post) {
        plan.method = HttpClient::Method::Post;
        plan.body = encoded;
    } else {
        // As a browser sends a form: the fields in place of the action's own query.
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    plan.url = url;
    plan.charset = charset;
    return plan;
}

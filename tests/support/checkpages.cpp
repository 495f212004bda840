#include "checkpages.h"

#include <stdexcept>

#include "engines/saveengine.h"
#include "samples.h"

namespace CheckPages {

QByteArray fittingPage(const QString& action, const QByteArray& more) {
    return "<html><body><form method=\"post\" action=\"" + action.toUtf8() +
           "\">"
           R"(<input name="u"><input name="t"><input name="e"><textarea name="d"></textarea>
           <input name="k"><select name="c"><option>Misc</option></select>
           <input type="hidden" name="mode" value="add"><input type="hidden" name="lang" value="en">)" +
           more + "<input type=\"submit\" value=\"Add\"></form></body></html>";
}

EngineDefinition engine(const QByteArray& name, const QUrl& addPage, const QUrl& action) {
    EngineDefinition engine = Samples::exampleEngine(action);
    engine.name = name;
    engine.addUrl = addPage.toEncoded();
    return engine;
}

void save(const QString& baseDir, const EngineDefinition& engine) {
    if (std::optional<QString> failure = saveEngine(baseDir, engine))
        throw std::runtime_error(failure->toStdString());
}

} // namespace CheckPages

/*
 * Supplies web pages and engine definitions for tests to work with. The page functions only return
 * HTML text, one choosing it by request path and the other building a form around a given action.
 * An engine starts as a shared sample, gets its own name and add page, and can then be saved under
 * a base directory.
 */
#include "checkpages.h"

#include <stdexcept>

#include "engines/saveengine.h"
#include "samples.h"

namespace CheckPages {

// The title drops the leading slash, so "/good" gives "Directory good". A path not named here gets
// a page without a form.
std::string listedAddPage(const std::string& path) {
    if (path == "/good" || path == "/second")
        return "<html><head><title>Directory " + path.substr(1) + R"(</title></head><body>
<form method="post" action="/add.cgi">
<label>Site URL <input name="url"></label><label>Title <input name="title"></label>
<label>Description <textarea name="description"></textarea></label>
<label>Keywords <input name="keywords"></label><label>Your e-mail <input name="email"></label>
<input type="submit" value="Add"></form></body></html>)";
    if (path == "/captcha")
        return R"(<html><head><title>Captcha Links</title></head><body>
<form method="post" action="/add.cgi"><input name="url"><input name="title">
<div class="g-recaptcha" data-sitekey="x"></div><input type="submit"></form></body></html>)";
    return "<html><head><title>Plain</title></head><body><p>Nothing to add here.</p></body></html>";
}

// The extra markup goes inside the form, so fields passed in it belong to the same form.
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
    // A returned text means failure. Throwing it keeps a test from going on without its engine.
    if (std::optional<QString> failure = saveEngine(baseDir, engine))
        throw std::runtime_error(failure->toStdString());
}

} // namespace CheckPages

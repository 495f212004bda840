#pragma once
// Add pages and engines for Check All Engines' tests: a page whose form fits
// Samples::exampleEngine, and engines saved into a workspace's catalogue.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <string>

#include "engines/enginefile.h"

namespace CheckPages {

// A page whose one form sends to `action` by POST with every field and extra field of
// Samples::exampleEngine; `more` goes into the form after them.
QByteArray fittingPage(const QString& action, const QByteArray& more = {});

// The add pages of an address list's tests, by path: "/good" and "/second" are ready to
// save, "/captcha" asks for a CAPTCHA, any other has no form. Each title names its engine, as
// the test hosts are numbers.
std::string listedAddPage(const std::string& path);

// Samples::exampleEngine named `name`, with its add page and action.
EngineDefinition engine(const QByteArray& name, const QUrl& addPage, const QUrl& action);

// Saves the engine below `baseDir` as Save Engine does: its file and its catalogue entry.
void save(const QString& baseDir, const EngineDefinition& engine);

} // namespace CheckPages

#pragma once
// Sample engine definitions and test-site records that the logic and window tests share.

#include <QByteArray>
#include <QUrl>

#include "engines/enginefile.h"
#include "sites/testsite.h"

namespace Samples {

// Every field filled, with the values a profile line would most easily spoil.
EngineDefinition fullEngine();

// Every value different, with bytes beyond ASCII among them.
EngineDefinition editorEngine();

// "Example Engine": fields "URL"=u, "TITLE"=t, "EMAIL"=e, "DESC"=d, "KEYWORDS"=k,
// "CATEGORY"=c, category 99 "Misc", extra fields "mode,add" and "lang,en".
EngineDefinition exampleEngine(const QUrl& action, const QByteArray& method = "POST");

// A site address, two description lines, two keywords and the category "Miscellaneous";
// every other field empty. No stored profile can give two description lines, so tests put
// this record in place themselves.
Tform1 exampleRecord();

// exampleRecord() submitted to exampleEngine() as a form sends it: "u=site-address&t=None
// Entered&e=None@Entered&d=Line one Line two &k=alpha, beta, , ...&c=Misc&mode=add&lang=en".
extern const QByteArray ExampleEncoded;

} // namespace Samples

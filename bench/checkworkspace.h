#pragma once
// The workspace the Check All Engines and engbldr-cli check benchmarks check: engines spread
// over slow local hosts, each host serving one add page that fits every definition.

#include <QDir>
#include <QList>

#include <cstdlib>
#include <string>

#include "engines/enginefile.h"
#include "files/listfile.h"
#include "hostservers.h"

// The add page of every engine: a form that fits its definition.
inline const std::string CheckPage = R"(<html><body><h1>Add your site</h1>
<form method="post" action="/add.cgi"><table>
<tr><td>Site address</td><td><input name="url"></td></tr>
<tr><td>Title</td><td><input name="title"></td></tr>
<tr><td>Description</td><td><textarea name="desc"></textarea></td></tr>
<tr><td>E-mail</td><td><input name="email"></td></tr>
<tr><td>Category</td><td><select name="cat"><option>Arts</option><option>Business</option>
<option>Computers</option><option>Games</option><option>Health</option></select></td></tr>
</table><input type="hidden" name="mode" value="add"><input type="submit" value="Add"></form>
</body></html>)";

// `count` engines spread over the hosts, one after another, each with its file.
inline void writeCheckWorkspace(const QString& baseDir, const HostServers& servers, int hosts,
                                int count) {
    QDir(baseDir).mkdir(QStringLiteral("data"));
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        EngineDefinition engine;
        engine.name = "Engine" + QByteArray::number(i);
        const int host = i % hosts;
        engine.addUrl = servers.url(host, "add.html").toEncoded();
        engine.action = servers.url(host, "add.cgi").toEncoded();
        engine.method = "POST";
        engine.field(StandardField::Url) = "url";
        engine.field(StandardField::Title) = "title";
        engine.field(StandardField::Desc) = "desc";
        engine.field(StandardField::Email) = "email";
        engine.field(StandardField::Category) = "cat";
        for (int c = 0; c < Categories::Count; ++c)
            engine.categories[c] = "Business";
        engine.extraFields = {"mode,add"};
        if (writeEngineDefinition(definitionPath(baseDir, engine.name), engine)) std::exit(2);
        names.append(engine.name);
    }
    if (writeListFile(cataloguePath(baseDir), names)) std::exit(2);
}

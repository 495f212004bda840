/*
 * Builds fixed engine definitions and a site record in memory. fullEngine() and editorEngine() mix
 * in separators, padding or bytes beyond ASCII, while exampleEngine() and exampleRecord() are
 * plain and belong together: ExampleEncoded is the form body their pairing gives, so a change to
 * either has to be carried into it.
 */
#include "samples.h"

namespace Samples {

EngineDefinition fullEngine() {
    EngineDefinition engine;
    engine.name = "Search Engine 9";
    engine.addUrl = "http://engine.example/add.html?x=1&y=2";
    engine.method = " POST ";
    engine.action = "\"http://engine.example/cgi-bin/add\"";
    const QByteArray odd[] = {"'single'", "\ttabbed",     "trailing ", "a=b", "; semi",
                              "[br]",     "caf\xE9 \x80", "\"",        ""};
    // Nine endings take turns, so field 3 becomes "field3a=b".
    for (int i = 0; i < StandardFieldCount; ++i)
        engine.fields[i] = "field" + QByteArray::number(i) + odd[i % std::size(odd)];
    // Every tenth category is a bare ending: category 30 is "a=b", and category 80 is empty
    // because ending 8 is.
    for (int i = 0; i < Categories::Count; ++i)
        engine.categories[i] =
            i % 10 == 0 ? odd[i / 10 % std::size(odd)] : "Category " + QByteArray::number(i);
    engine.extraFields = {"mode,add", " spaced , value ", "\"quoted\",v", "", "novalue", "a,b,c"};
    return engine;
}

EngineDefinition editorEngine() {
    EngineDefinition engine;
    engine.name = "Caf\xE9 Search";
    engine.addUrl = "http://add.example/\x80";
    engine.method = "GET";
    engine.action = "http://add.example/cgi-bin/add.pl";
    // The number inside each value keeps them all different, so two boxes mixed up show in a
    // comparison.
    for (int f = 0; f < StandardFieldCount; ++f)
        engine.fields[f] = "field" + QByteArray::number(f) + "\xFF";
    for (int i = 0; i < Categories::Count; ++i)
        engine.categories[i] = "cat" + QByteArray::number(i) + (i == 5 ? "\x81\x9D" : "");
    engine.extraFields = {"id,42", ",", "a,b,c"};
    return engine;
}

EngineDefinition exampleEngine(const QUrl& action, const QByteArray& method) {
    EngineDefinition engine;
    engine.name = "Example Engine";
    engine.addUrl = "http://engine.example/add.html";
    engine.method = method;
    engine.action = action.toEncoded();
    engine.field(StandardField::Url) = "u";
    engine.field(StandardField::Title) = "t";
    engine.field(StandardField::Email) = "e";
    engine.field(StandardField::Desc) = "d";
    engine.field(StandardField::Keywords) = "k";
    engine.field(StandardField::Category) = "c";
    // The record's category "Miscellaneous" is sent as this text, the c=Misc of ExampleEncoded.
    engine.categories[99] = "Misc";
    engine.extraFields = {"mode,add", "lang,en"};
    return engine;
}

Tform1 exampleRecord() {
    Tform1 record;
    record.url1.clear();
    record.url2 = "site-address";
    record.url = "site-address";
    // The empty title is sent as "None Entered" and the empty email as "None@Entered".
    record.title.clear();
    record.desc = {"Line one", "Line two"};
    record.category = "Miscellaneous";
    record.keys.fill({});
    record.keys[0] = "alpha";
    record.keys[1] = "beta";
    for (QByteArray* field :
         {&record.name, &record.company, &record.city, &record.country, &record.email,
          &record.address, &record.state, &record.zip, &record.phone, &record.fax})
        field->clear();
    return record;
}

// "alpha", "beta" and 16 empty keywords joined by ", " give 17 separators: one between the two
// words and 16 after them. It is built before main() runs, so a static initialiser in another
// source file must not read it.
const QByteArray ExampleEncoded = "u=site-address&t=None+Entered&e=None%40Entered"
                                  "&d=Line+one+Line+two+&k=alpha%2C+beta" +
                                  QByteArray("%2C+").repeated(16) + "&c=Misc&mode=add&lang=en";

} // namespace Samples

// Any bytes as an add page: reading it and proposing a definition for each of its forms must
// neither crash nor read out of bounds, whatever the page and its content type.

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

#include "forms/pagereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const ContentTypes[] = {
        "",
        "text/html",
        "text/html; charset=utf-8",
        "text/html; charset=\"windows-1252\"",
        "text/html;charset=shift_jis",
        "text/html; charset=iso-8859-1",
        "text/html; charset=utf-16le",
        "text/html; charset=bogus",
    };
    const char* contentType = ContentTypes[size > 0 ? data[0] % std::size(ContentTypes) : 0];
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QUrl page("http://fuzz.example/dir/add.php?x=1");
    const PageReading reading = readPage(body, contentType, page);
    for (const PageForm& form : reading.forms) {
        const FormProposal proposal = proposeDefinition(form);
        if (proposal.method != "GET" && proposal.method != "POST") __builtin_trap();
    }
    if (reading.chosen >= reading.forms.size() || reading.scores.size() != reading.forms.size())
        __builtin_trap();
    return 0;
}

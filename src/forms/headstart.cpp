#include "forms/headstart.h"

#include <gumbo.h>

namespace {

// The head's content offset in `bytes` parsed whole, or -1 when the parser opened the head
// only at the end of the bytes: a cut page may end inside a comment that hides its head.
qsizetype headOffsetIn(QByteArrayView bytes) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    // The offsets the parser gives are of the bytes handed to it: tags are ASCII in every
    // charset a page may use, so the bytes go in as they are.
    GumboOutput* output = gumbo_parse_with_options(&options, bytes.data(), size_t(bytes.size()));
    qsizetype offset = -1;
    const GumboVector& children = output->root->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type != GUMBO_NODE_ELEMENT || child->v.element.tag != GUMBO_TAG_HEAD) continue;
        const GumboElement& head = child->v.element;
        // A head without a tag of its own starts at the token that made the parser open it.
        const qsizetype at = qsizetype(head.start_pos.offset) + qsizetype(head.original_tag.length);
        if (head.original_tag.length > 0 || qsizetype(head.start_pos.offset) < bytes.size())
            offset = at;
        break;
    }
    gumbo_destroy_output(&options, output);
    return offset;
}

} // namespace

qsizetype headContentOffset(const QByteArray& page) {
    // The head starts near the beginning of any real page: the parse of the first part gives
    // the same offset as that of the whole, unless the part ends before the head is opened.
    constexpr qsizetype FirstPart = 64 * 1024;
    if (page.size() > FirstPart) {
        const qsizetype offset = headOffsetIn(QByteArrayView(page).first(FirstPart));
        if (offset >= 0) return offset;
    }
    const qsizetype offset = headOffsetIn(page);
    return offset < 0 ? 0 : offset;
}

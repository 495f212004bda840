#include "forms/pageforms.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <gumbo.h>
#include <limits>
#include <vector>

#include "forms/browserurl.h"
#include "forms/controlvalue.h"
#include "forms/gumboarena.h"

namespace {

constexpr unsigned NoEnd = std::numeric_limits<unsigned>::max();
constexpr qsizetype LabelCap = 120;    // longer texts are layout, not labels
constexpr qsizetype PrecedingCap = 80; // characters of text kept before a control

const GumboElement& elementOf(const GumboNode* node) {
    return node->v.element;
}

// The nodes left to visit in a walk of a subtree: most subtrees walked are a few nodes deep.
using NodeStack = QVarLengthArray<const GumboNode*, 32>;

bool isElement(const GumboNode* node) {
    return node && (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE);
}

// The tokenizer writes attribute names in lowercase, so they compare as they are; Gumbo's
// own look-up compares them ignoring case, which takes longer.
const GumboAttribute* findAttribute(const GumboElement& e, const char* name) {
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        auto a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (a->name[0] == name[0] && std::strcmp(a->name, name) == 0) return a;
    }
    return nullptr;
}

bool hasAttribute(const GumboElement& e, const char* name) {
    return findAttribute(e, name) != nullptr;
}

QString attribute(const GumboElement& e, const char* name) {
    const GumboAttribute* a = findAttribute(e, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

QString lowerAttribute(const GumboElement& e, const char* name) {
    return attribute(e, name).trimmed().toLower();
}

// The text of a subtree, whitespace collapsed, without scripts, styles and the text of
// controls; it stops growing once past `cap` characters.
QString gatherText(const GumboNode* root, qsizetype cap) {
    QString text;
    NodeStack stack{root};
    while (!stack.empty() && text.size() <= cap) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            text += QString::fromUtf8(node->v.text.text);
            text += u' ';
            continue;
        }
        if (!isElement(node)) continue;
        switch (node == root ? GUMBO_TAG_UNKNOWN : elementOf(node).tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_OPTION:
        case GUMBO_TAG_DATALIST:
            continue;
        default:
            break;
        }
        const GumboVector& children = elementOf(node).children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return text.simplified();
}

// What an option without a value sends: its text, scripts left out, ASCII whitespace
// collapsed (a no-break space stays, a comment joins the text around it).
QString optionText(const GumboNode* option) {
    QString text;
    NodeStack stack{option};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            text += QString::fromUtf8(node->v.text.text);
            continue;
        }
        if (!isElement(node) || (node != option && elementOf(node).tag == GUMBO_TAG_SCRIPT))
            continue;
        const GumboVector& children = elementOf(node).children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return collapseAsciiWhitespace(text);
}

// A short text, or nothing when it is too long to be a label.
QString labelText(const GumboNode* node) {
    QString text = gatherText(node, LabelCap);
    return text.size() > LabelCap ? QString() : text;
}

// The options of a select, in it or in its groups.
qsizetype optionCount(const GumboNode* parent, bool withGroups = true) {
    qsizetype count = 0;
    const GumboVector& children = elementOf(parent).children;
    for (unsigned i = 0; i < children.length; ++i) {
        auto child = static_cast<const GumboNode*>(children.data[i]);
        if (!isElement(child)) continue;
        if (elementOf(child).tag == GUMBO_TAG_OPTION) ++count;
        if (withGroups && elementOf(child).tag == GUMBO_TAG_OPTGROUP)
            count += optionCount(child, false);
    }
    return count;
}

bool containsControl(const GumboNode* root) {
    NodeStack stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (!isElement(node)) continue;
        switch (elementOf(node).tag) {
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TEXTAREA:
            return true;
        default:
            break;
        }
        const GumboVector& children = elementOf(node).children;
        for (unsigned i = 0; i < children.length; ++i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
    return false;
}

const GumboNode* previousElementSibling(const GumboNode* node) {
    const GumboNode* parent = node->parent;
    if (!isElement(parent)) return nullptr;
    const GumboVector& siblings = elementOf(parent).children;
    for (unsigned i = node->index_within_parent; i > 0; --i) {
        auto sibling = static_cast<const GumboNode*>(siblings.data[i - 1]);
        if (isElement(sibling)) return sibling;
    }
    return nullptr;
}

bool isCell(const GumboNode* node) {
    return isElement(node) &&
           (elementOf(node).tag == GUMBO_TAG_TD || elementOf(node).tag == GUMBO_TAG_TH);
}

// Old table layouts put the label in the cell before the control's cell, or in the row's
// header cell, or alone in the row above.
QString cellLabelOf(const GumboNode* control) {
    const GumboNode* cell = control->parent;
    for (int depth = 0; cell && depth < 6 && !isCell(cell); ++depth) {
        if (!isElement(cell) || elementOf(cell).tag == GUMBO_TAG_TABLE ||
            elementOf(cell).tag == GUMBO_TAG_FORM)
            return {};
        cell = cell->parent;
    }
    if (!isCell(cell)) return {};
    for (const GumboNode* before = previousElementSibling(cell); before;
         before = previousElementSibling(before)) {
        if (!isCell(before)) break;
        QString text = labelText(before);
        if (!text.isEmpty()) return text;
    }
    const GumboNode* row = cell->parent;
    if (!isElement(row) || elementOf(row).tag != GUMBO_TAG_TR) return {};
    if (previousElementSibling(cell)) return {};
    const GumboNode* above = previousElementSibling(row);
    if (!isElement(above) || elementOf(above).tag != GUMBO_TAG_TR || containsControl(above))
        return {};
    return labelText(above);
}

// The last characters of a UTF-8 text, cut at a character boundary.
QString utf8Tail(const char* text, qsizetype cap) {
    qsizetype length = qstrlen(text);
    qsizetype from = qMax<qsizetype>(0, length - cap * 2);
    while (from < length && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    return QString::fromUtf8(text + from, length - from);
}

bool looksLikeCaptcha(const QString& lowerText) {
    return lowerText.contains(u"captcha") || lowerText.contains(u"cf-turnstile") ||
           lowerText.contains(u"securimage") || lowerText.contains(u"challenges.cloudflare");
}

// Whether an ASCII text holds one of `signs` (lowercase) in any letter case. Lowering a
// string for each name and class on a page takes long; an ASCII text can be searched as it
// is, and any other is said to hold one, for the caller's full check.
bool beyondAscii(char c) {
    return uchar(c) >= 0x80;
}
bool beyondAscii(QChar c) {
    return c.unicode() >= 0x80;
}

template <typename Text> bool mayHoldSign(Text text, std::initializer_list<const char*> signs) {
    if (std::any_of(text.begin(), text.end(), [](auto c) { return beyondAscii(c); })) return true;
    return std::any_of(signs.begin(), signs.end(), [&](const char* sign) {
        return text.contains(QLatin1StringView(sign), Qt::CaseInsensitive);
    });
}

bool controlLooksLikeCaptcha(const QString& text) {
    return mayHoldSign(QStringView(text),
                       {"captcha", "cf-turnstile", "securimage", "challenges.cloudflare"}) &&
           looksLikeCaptcha(text.toLower());
}

struct FoundForm {
    PageForm form;
    unsigned start = 0;
    unsigned end = NoEnd;       // where an end tag the parser took cleared its form pointer
    unsigned closedAt = NoEnd;  // where Gumbo's tree closes it but a browser does not
    unsigned parentEnd = NoEnd; // where its parent element ends
};

struct FoundControl {
    FormControl control;
    unsigned offset = 0;
    int ancestorForm = -1;  // index into the walker's forms
    int formAttribute = -1; // index into the walker's form attributes, or -1 when absent
    bool wrappedLabel = false;
};

struct Hint {
    unsigned offset;
    int ancestorForm;
    QString text;
};

// Frames of the walk: what an element opened that its end must close.
enum class Scope {
    None,
    Select,
    OptGroup,
    WrappingLabel,
    Fieldset,
    FirstLegend,
    RawText,
    Datalist
};

struct Frame {
    const GumboNode* node;
    unsigned next = 0;
    Scope scope = Scope::None;
    bool form = false;      // the element is a form: it left the ancestors' forms
    bool direction = false; // the element set a dir of its own
};

// Elements whose text the tokenizer reads raw: an end tag inside is text.
bool isRawTextElement(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PLAINTEXT:
        return true;
    default:
        return false;
    }
}

class Walker {
  public:
    Walker(const QByteArray& utf8, const QUrl& pageUrl, const QString& encoding)
        : source_(utf8),
          pageUrl_(pageUrl.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded)),
          encoding_(encoding) {
        findFormEndTags();
        const TagCounts counts = countTags();
        controls_.reserve(counts.controls);
        forms_.reserve(counts.forms);
    }

    // Walks the tree; nothing found keeps a pointer into it, so it may be freed after.
    void walk(const GumboNode* root);
    // The forms with their controls, from what the walk found.
    QList<PageForm> assemble();

  private:
    void findFormEndTags();
    struct TagCounts {
        size_t controls = 0;
        size_t forms = 0;
    };
    TagCounts countTags() const;
    void discardEndTagsWithin(const char* data, size_t length);
    void enter(Frame& frame);
    void leave(const Frame& frame);
    void text(const GumboNode* node);
    void addControl(const GumboNode* node);
    void addOption(const GumboNode* node);
    void noteCaptcha(const GumboElement& e);
    void noteCaptchaWithin(const GumboNode* root);
    void closeFollowingText(const QString& between);
    void noteId(const GumboElement& e, int form);
    QString directionOf(const GumboElement& e, const QString& value) const;
    int ownerOf(unsigned offset, int ancestorForm) const;
    QString shared(const QString& text);

    const QByteArray& source_;
    QString pageUrl_;
    QString encoding_;
    QString baseHref_;
    bool baseFound_ = false;
    std::vector<unsigned> endTags_; // offsets of "</form" that may be end tags
    std::vector<bool> endTagReal_;
    std::vector<FoundForm> forms_;   // in tree order
    std::vector<int> formsBySource_; // indexes into forms_, by where each begins
    std::vector<std::pair<unsigned, unsigned>> selectSpans_;
    std::vector<FoundControl> controls_;
    std::vector<QString> formAttributes_; // the few controls' form="id", kept apart
    std::vector<Hint> hints_;
    std::vector<int> formAncestors_;  // forms open around the walk's place
    std::vector<QString> directions_; // dir values around the walk's place
    QHash<QString, int> firstWithId_; // id -> its first element's form index, or -1
    int datalistDepth_ = 0;
    QHash<QString, QString> labelsFor_;
    QSet<QString> shared_; // see shared()
    QString preceding_;
    int selectIndex_ = -1;
    QString optGroup_;
    bool optGroupDisabled_ = false;
    int rawTextDepth_ = 0;
    struct LabelScope {
        QString text;
        bool used = false;
    };
    std::vector<LabelScope> labels_;
    struct FieldsetScope {
        const GumboNode* node;
        bool disabled;
        QString legend;
        bool legendSeen = false;
        bool inFirstLegend = false; // the walk is inside the fieldset's first legend child
    };
    std::vector<FieldsetScope> fieldsets_;
};

void Walker::findFormEndTags() {
    const char* data = source_.constData();
    const qsizetype size = source_.size();
    for (qsizetype at = source_.indexOf("</"); at >= 0; at = source_.indexOf("</", at + 2)) {
        if (at + 6 > size) break;
        if (qstrnicmp(data + at + 2, "form", 4) != 0) continue;
        const char after = at + 6 < size ? data[at + 6] : '>';
        if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' ||
            after == '\r' || after == '\f') {
            endTags_.push_back(unsigned(at));
        }
    }
    endTagReal_.assign(endTags_.size(), true);
}

// At least as many as the controls and the forms the walk will find, each begun by its tag:
// their lists are made that size at once.
Walker::TagCounts Walker::countTags() const {
    TagCounts counts;
    const char* data = source_.constData();
    const qsizetype size = source_.size();
    for (qsizetype at = source_.indexOf('<'); at >= 0 && at + 1 < size;
         at = source_.indexOf('<', at + 1)) {
        const char* tag = data + at + 1;
        const qsizetype left = size - at - 1;
        const char first = char(tag[0] | 0x20); // lowercase, for letters
        if (first != 'i' && first != 's' && first != 't' && first != 'b' && first != 'f') continue;
        for (const auto& [name, length] :
             {std::pair{"input", 5}, {"select", 6}, {"textarea", 8}, {"button", 6}})
            if (left >= length && qstrnicmp(tag, name, length) == 0) ++counts.controls;
        if (left >= 4 && qstrnicmp(tag, "form", 4) == 0) ++counts.forms;
    }
    return counts;
}

// A "</form" inside a comment, a text, a script or a tag's attributes is no end tag.
void Walker::discardEndTagsWithin(const char* data, size_t length) {
    if (endTags_.empty() || !data || length == 0) return;
    if (data < source_.constData() || data >= source_.constData() + source_.size()) return;
    const unsigned from = unsigned(data - source_.constData());
    auto it = std::lower_bound(endTags_.begin(), endTags_.end(), from);
    for (; it != endTags_.end() && *it < from + length; ++it)
        endTagReal_[it - endTags_.begin()] = false;
}

void Walker::walk(const GumboNode* root) {
    std::vector<Frame> stack;
    stack.push_back({root});
    enter(stack.back());
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const bool element = isElement(node);
        if (!element || frame.next >= elementOf(node).children.length) {
            leave(frame);
            stack.pop_back();
            continue;
        }
        auto child = static_cast<const GumboNode*>(elementOf(node).children.data[frame.next++]);
        if (isElement(child)) {
            stack.push_back({child});
            enter(stack.back());
        } else {
            text(child);
        }
    }
}

void Walker::text(const GumboNode* node) {
    const GumboText& t = node->v.text;
    // An end tag in a comment or in raw text is text; in plain text the tokenizer always
    // takes "</form" for a tag, whatever span Gumbo gives the text around it.
    const bool rawParent = isElement(node->parent) && isRawTextElement(elementOf(node->parent).tag);
    if (node->type == GUMBO_NODE_COMMENT || node->type == GUMBO_NODE_CDATA || rawParent)
        discardEndTagsWithin(t.original_text.data, t.original_text.length);
    if (node->type == GUMBO_NODE_COMMENT || rawTextDepth_ > 0 || selectIndex_ >= 0) return;
    preceding_ += u' ';
    preceding_ += utf8Tail(t.text, PrecedingCap);
    if (preceding_.size() > 4 * PrecedingCap) preceding_ = preceding_.right(2 * PrecedingCap);
}

void Walker::noteId(const GumboElement& e, int form) {
    const GumboAttribute* id = findAttribute(e, "id");
    if (!id || !*id->value) return;
    const QString key = QString::fromUtf8(id->value);
    if (!firstWithId_.contains(key)) firstWithId_.insert(key, form);
}

// One string for each text met before: the thousands of listing forms of a page share their
// controls' names, labels and options.
QString Walker::shared(const QString& text) {
    if (text.isEmpty()) return text;
    auto known = shared_.constFind(text);
    if (known == shared_.constEnd()) known = shared_.insert(text);
    return *known;
}

// The dir of the control, else of its nearest ancestor with one; "auto" looks at the text.
QString Walker::directionOf(const GumboElement& e, const QString& value) const {
    QString dir = lowerAttribute(e, "dir");
    if (dir != u"ltr" && dir != u"rtl" && dir != u"auto")
        dir = directions_.empty() ? QStringLiteral("ltr") : directions_.back();
    if (dir == u"ltr") return QStringLiteral("ltr");
    if (dir == u"rtl") return QStringLiteral("rtl");
    for (QChar ch : value) {
        const QChar::Direction d = ch.direction();
        if (d == QChar::DirL) return QStringLiteral("ltr");
        if (d == QChar::DirR || d == QChar::DirAL) return QStringLiteral("rtl");
    }
    return QStringLiteral("ltr");
}

void Walker::enter(Frame& frame) {
    const GumboNode* node = frame.node;
    if (!isElement(node)) return;
    const GumboElement& e = elementOf(node);
    discardEndTagsWithin(e.original_tag.data, e.original_tag.length);
    noteId(e, e.tag == GUMBO_TAG_FORM ? int(forms_.size()) : -1);
    const QString dir = lowerAttribute(e, "dir");
    if (dir == u"ltr" || dir == u"rtl" || dir == u"auto") {
        directions_.push_back(dir);
        frame.direction = true;
    }
    switch (e.tag) {
    case GUMBO_TAG_BASE:
        if (!baseFound_ && hasAttribute(e, "href")) {
            baseFound_ = true;
            baseHref_ = attribute(e, "href").trimmed();
        }
        break;
    case GUMBO_TAG_FORM: {
        FoundForm found;
        found.start = e.start_pos.offset;
        if (isElement(node->parent) && elementOf(node->parent).original_end_tag.length > 0)
            found.parentEnd = elementOf(node->parent).end_pos.offset;
        PageForm& f = found.form;
        f.id = attribute(e, "id");
        f.name = attribute(e, "name");
        f.actionAttribute = shared(attribute(e, "action").trimmed());
        f.hasAction = !f.actionAttribute.isEmpty();
        // Keywords match whole, in any letter case: "post " is no keyword, so GET.
        const QString method = attribute(e, "method").toLower();
        f.method = method == u"post" ? QStringLiteral("POST") : QStringLiteral("GET");
        f.dialog = method == u"dialog";
        f.acceptCharset = attribute(e, "accept-charset").trimmed();
        f.enctype = enctypeKeyword(attribute(e, "enctype"));
        f.onSubmit = attribute(e, "onsubmit");
        noteCaptcha(e);
        closeFollowingText(preceding_.simplified());
        formAncestors_.push_back(int(forms_.size()));
        frame.form = true;
        forms_.push_back(std::move(found));
        break;
    }
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_BUTTON:
        addControl(node);
        if (e.tag == GUMBO_TAG_TEXTAREA) {
            frame.scope = Scope::RawText;
            ++rawTextDepth_;
        }
        break;
    case GUMBO_TAG_SELECT:
        addControl(node);
        selectIndex_ = int(controls_.size()) - 1;
        controls_.back().control.options.reserve(optionCount(node));
        frame.scope = Scope::Select;
        selectSpans_.push_back(
            {e.start_pos.offset, e.end_pos.offset > e.start_pos.offset ? e.end_pos.offset : NoEnd});
        break;
    case GUMBO_TAG_DATALIST:
        ++datalistDepth_;
        frame.scope = Scope::Datalist;
        break;
    case GUMBO_TAG_OPTGROUP:
        if (selectIndex_ >= 0) {
            optGroup_ = attribute(e, "label").simplified();
            optGroupDisabled_ = hasAttribute(e, "disabled");
            frame.scope = Scope::OptGroup;
        }
        break;
    case GUMBO_TAG_OPTION:
        if (selectIndex_ >= 0) addOption(node);
        frame.next = e.children.length; // its text is read whole by addOption
        break;
    case GUMBO_TAG_LABEL:
        if (hasAttribute(e, "for")) {
            QString& text = labelsFor_[attribute(e, "for")];
            if (text.isEmpty()) text = labelText(node);
        } else {
            labels_.push_back({labelText(node)});
            frame.scope = Scope::WrappingLabel;
        }
        break;
    case GUMBO_TAG_FIELDSET:
        fieldsets_.push_back({node, hasAttribute(e, "disabled"), {}});
        frame.scope = Scope::Fieldset;
        break;
    case GUMBO_TAG_LEGEND:
        if (!fieldsets_.empty() && fieldsets_.back().legend.isEmpty())
            fieldsets_.back().legend = labelText(node);
        if (!fieldsets_.empty() && fieldsets_.back().node == node->parent &&
            !fieldsets_.back().legendSeen) {
            fieldsets_.back().legendSeen = true;
            fieldsets_.back().inFirstLegend = true;
            frame.scope = Scope::FirstLegend;
        }
        break;
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
        // A browser runs scripts: a <noscript> is text to it, and a <template>'s content
        // belongs to no form. Only a CAPTCHA fallback inside is worth noting.
        frame.next = e.children.length;
        if (e.original_tag.data && e.original_end_tag.data > e.original_tag.data)
            discardEndTagsWithin(e.original_tag.data,
                                 size_t(e.original_end_tag.data - e.original_tag.data));
        if (e.tag == GUMBO_TAG_NOSCRIPT) noteCaptchaWithin(node);
        break;
    case GUMBO_TAG_SCRIPT:
        noteCaptcha(e);
        [[fallthrough]];
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TITLE:
        frame.scope = Scope::RawText;
        ++rawTextDepth_;
        break;
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_SPAN:
        noteCaptcha(e);
        break;
    default:
        break;
    }
}

void Walker::leave(const Frame& frame) {
    if (frame.form) formAncestors_.pop_back();
    if (frame.direction) directions_.pop_back();
    switch (frame.scope) {
    case Scope::FirstLegend:
        fieldsets_.back().inFirstLegend = false;
        break;
    case Scope::Datalist:
        --datalistDepth_;
        break;
    case Scope::Select:
        selectIndex_ = -1;
        optGroup_.clear();
        optGroupDisabled_ = false;
        break;
    case Scope::OptGroup:
        optGroup_.clear();
        optGroupDisabled_ = false;
        break;
    case Scope::WrappingLabel:
        labels_.pop_back();
        break;
    case Scope::Fieldset:
        fieldsets_.pop_back();
        break;
    case Scope::RawText:
        --rawTextDepth_;
        break;
    case Scope::None:
        break;
    }
}

void Walker::noteCaptcha(const GumboElement& e) {
    for (const char* name : {"class", "id", "src", "name", "action"}) {
        const GumboAttribute* a = findAttribute(e, name);
        if (!a || !mayHoldSign(QLatin1StringView(a->value),
                               {"captcha", "turnstile", "securimage", "challenges.cloudflare"}))
            continue;
        const QString value = QString::fromUtf8(a->value).toLower();
        if (looksLikeCaptcha(value) || value.contains(u"g-recaptcha") ||
            value.contains(u"h-captcha") || value.contains(u"turnstile")) {
            hints_.push_back({e.start_pos.offset,
                              formAncestors_.empty() ? -1 : formAncestors_.back(), value.left(80)});
            return;
        }
    }
}

void Walker::noteCaptchaWithin(const GumboNode* root) {
    NodeStack stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (!isElement(node)) continue;
        if (node != root) noteCaptcha(elementOf(node));
        const GumboVector& children = elementOf(node).children;
        for (unsigned i = 0; i < children.length; ++i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
}

void Walker::addControl(const GumboNode* node) {
    const GumboElement& e = elementOf(node);
    // The text since the last control ends that one's following text and begins this one's
    // preceding text: one string when it is short enough to be both.
    const QString between = preceding_.simplified();
    closeFollowingText(between);
    FoundControl& found = controls_.emplace_back();
    found.offset = e.start_pos.offset;
    found.ancestorForm = formAncestors_.empty() ? -1 : formAncestors_.back();
    if (hasAttribute(e, "form")) {
        found.formAttribute = int(formAttributes_.size());
        formAttributes_.push_back(attribute(e, "form"));
    }
    FormControl& c = found.control;
    c.name = shared(attribute(e, "name"));
    c.id = attribute(e, "id");
    c.className = shared(attribute(e, "class"));
    c.placeholder = shared(attribute(e, "placeholder").simplified());
    c.ariaLabel = shared(attribute(e, "aria-label").simplified());
    c.title = shared(attribute(e, "title").simplified());
    c.onClick = attribute(e, "onclick");
    c.disabled = hasAttribute(e, "disabled");
    c.readOnly = hasAttribute(e, "readonly");
    c.required = hasAttribute(e, "required") || lowerAttribute(e, "aria-required") == u"true";
    c.inDatalist = datalistDepth_ > 0;
    c.hasValue = hasAttribute(e, "value");
    for (const FieldsetScope& fieldset : fieldsets_)
        c.disabled = c.disabled || (fieldset.disabled && !fieldset.inFirstLegend);
    if (!fieldsets_.empty()) c.legend = fieldsets_.back().legend;
    switch (e.tag) {
    case GUMBO_TAG_INPUT: {
        c.tag = QStringLiteral("input");
        // Every control of a type shares the list's string.
        static const auto& known =
            *new QStringList{"hidden",   "text",  "search", "tel",      "url",   "email",
                             "password", "date",  "month",  "week",     "time",  "datetime-local",
                             "number",   "range", "color",  "checkbox", "radio", "file",
                             "submit",   "image", "reset",  "button"};
        const qsizetype type = known.indexOf(attribute(e, "type").toLower());
        c.type = known[type < 0 ? known.indexOf(u"text") : type];
        c.value = attribute(e, "value");
        if ((c.type == u"checkbox" || c.type == u"radio") && !c.hasValue)
            c.value = QStringLiteral("on");
        c.value = sanitizedInputValue(
            c.type, c.value,
            {hasAttribute(e, "multiple"), attribute(e, "min"), attribute(e, "max")});
        c.checked = hasAttribute(e, "checked");
        if (c.type == u"text" || c.type == u"search") {
            c.dirName = attribute(e, "dirname");
            c.direction = directionOf(e, c.value);
        }
        break;
    }
    case GUMBO_TAG_TEXTAREA: {
        c.tag = QStringLiteral("textarea");
        c.type = c.tag;
        for (unsigned i = 0; i < e.children.length; ++i) {
            auto child = static_cast<const GumboNode*>(e.children.data[i]);
            if (!isElement(child)) c.value += QString::fromUtf8(child->v.text.text);
        }
        c.value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        c.dirName = attribute(e, "dirname");
        c.direction = directionOf(e, c.value);
        c.hardWrap = lowerAttribute(e, "wrap") == u"hard";
        bool ok = false;
        const int cols = parseNonNegativeInteger(attribute(e, "cols"), &ok);
        if (ok && cols > 0) c.columns = cols;
        break;
    }
    case GUMBO_TAG_BUTTON: {
        c.tag = QStringLiteral("button");
        const QString type = attribute(e, "type").toLower();
        c.type = type == u"reset"    ? QStringLiteral("reset")
                 : type == u"button" ? QStringLiteral("button")
                                     : QStringLiteral("submit");
        c.value = attribute(e, "value");
        if (c.value.isEmpty() && c.title.isEmpty()) c.title = shared(labelText(node));
        break;
    }
    default: { // select
        c.tag = QStringLiteral("select");
        c.type = hasAttribute(e, "multiple") ? QStringLiteral("select-multiple")
                                             : QStringLiteral("select-one");
        bool ok = false;
        const int size = parseNonNegativeInteger(attribute(e, "size"), &ok);
        c.listBox = c.type == u"select-multiple" || (ok && size > 1);
        break;
    }
    }
    if (c.type == u"submit" || c.type == u"image") {
        c.hasFormAction = hasAttribute(e, "formaction");
        c.formAction = attribute(e, "formaction").trimmed();
        if (hasAttribute(e, "formmethod")) {
            const QString method = attribute(e, "formmethod").toLower();
            c.formMethod = method == u"post" || method == u"dialog" ? method : QString("get");
        }
        if (hasAttribute(e, "formenctype"))
            c.formEnctype = enctypeKeyword(attribute(e, "formenctype"));
    }
    if (controlLooksLikeCaptcha(c.name) || controlLooksLikeCaptcha(c.id) ||
        controlLooksLikeCaptcha(c.className))
        hints_.push_back({found.offset, found.ancestorForm, c.name.isEmpty() ? c.id : c.name});

    for (LabelScope& label : labels_) {
        if (!label.used) {
            c.label = label.text;
            label.used = true;
            found.wrappedLabel = true;
            break;
        }
    }
    c.cellLabel = cellLabelOf(node);
    c.precedingText = between.size() > PrecedingCap ? between.right(PrecedingCap) : between;
}

// The text since the last control is that control's following text, and the next one's
// preceding text.
void Walker::closeFollowingText(const QString& between) {
    if (!controls_.empty() && controls_.back().control.followingText.isEmpty())
        controls_.back().control.followingText =
            between.size() > PrecedingCap ? between.left(PrecedingCap) : between;
    preceding_.clear();
}

void Walker::addOption(const GumboNode* node) {
    const GumboElement& e = elementOf(node);
    SelectOption option;
    const auto only =
        e.children.length == 1 ? static_cast<const GumboNode*>(e.children.data[0]) : nullptr;
    if (only && only->type == GUMBO_NODE_TEXT) {
        // Most options hold one text: it is read once for both.
        const QString text = QString::fromUtf8(only->v.text.text);
        option.text = text.simplified();
        option.value =
            hasAttribute(e, "value") ? attribute(e, "value") : collapseAsciiWhitespace(text);
    } else {
        option.text = gatherText(node, 400);
        option.value = hasAttribute(e, "value") ? attribute(e, "value") : optionText(node);
    }
    option.text = shared(option.text);
    option.value = option.value == option.text ? option.text : shared(option.value);
    option.group = optGroup_;
    option.selected = hasAttribute(e, "selected");
    option.disabled = hasAttribute(e, "disabled") || optGroupDisabled_;
    controls_[selectIndex_].control.options.append(std::move(option));
}

// The form the parser's form pointer held at `offset`, else the nearest form ancestor.
int Walker::ownerOf(unsigned offset, int ancestorForm) const {
    // Forms begin in source order only while the pointer is empty, so the last form begun
    // before the offset is the only one whose pointer may still be set.
    int last = -1;
    auto it =
        std::upper_bound(formsBySource_.begin(), formsBySource_.end(), offset,
                         [this](unsigned value, int form) { return value < forms_[form].start; });
    if (it != formsBySource_.begin()) last = *(it - 1);
    if (last >= 0 && offset < forms_[last].end) return last;
    if (ancestorForm >= 0) return ancestorForm;
    // An end tag in a select empties the pointer but cannot close the form (Gumbo drops such
    // an end tag); the form's own end tag then finds no pointer and is dropped in turn, so
    // the form holds what follows it up to its parent's end.
    for (auto at = it; at != formsBySource_.begin();) {
        const FoundForm& form = forms_[*--at];
        if (form.closedAt < offset && offset < form.parentEnd) return *at;
    }
    return -1;
}

QList<PageForm> Walker::assemble() {
    closeFollowingText(preceding_.simplified());
    // Where the parser's form pointer was cleared after each form began.
    std::vector<unsigned> ends;
    ends.reserve(endTags_.size());
    for (size_t i = 0; i < endTags_.size(); ++i)
        if (endTagReal_[i]) ends.push_back(endTags_[i]);
    // The selects by where they begin, each with the furthest end of those begun before it:
    // an offset lies in a select when that end reaches past it.
    std::sort(selectSpans_.begin(), selectSpans_.end());
    for (size_t i = 1; i < selectSpans_.size(); ++i)
        selectSpans_[i].second = std::max(selectSpans_[i].second, selectSpans_[i - 1].second);
    auto inSelect = [this](unsigned offset) {
        auto after =
            std::lower_bound(selectSpans_.begin(), selectSpans_.end(), offset,
                             [](const auto& span, unsigned at) { return span.first < at; });
        return after != selectSpans_.begin() && offset < (after - 1)->second;
    };
    for (FoundForm& form : forms_) {
        auto it = std::upper_bound(ends.begin(), ends.end(), form.start);
        form.end = it == ends.end() ? NoEnd : *it;
        // Gumbo drops an end tag in a select, and closes the form at the next one, which a
        // browser drops as its pointer is already empty.
        if (form.end != NoEnd && inSelect(form.end))
            for (++it; it != ends.end() && form.closedAt == NoEnd; ++it)
                if (!inSelect(*it)) form.closedAt = *it;
    }
    formsBySource_.resize(forms_.size());
    for (size_t i = 0; i < forms_.size(); ++i)
        formsBySource_[i] = int(i);
    std::stable_sort(formsBySource_.begin(), formsBySource_.end(),
                     [this](int a, int b) { return forms_[a].start < forms_[b].start; });

    const QString base = baseFound_ ? browserUrl(baseHref_, pageUrl_, encoding_) : pageUrl_;
    // Thousands of forms may share one action: each address is resolved once.
    QHash<QString, QString> resolved;
    auto resolve = [&](const QString& href) {
        if (href.isEmpty()) return pageUrl_;
        auto known = resolved.constFind(href);
        if (known == resolved.constEnd())
            known = resolved.insert(href, browserUrl(href, base, encoding_));
        return *known;
    };

    // Each form's list is made the size it needs at once.
    std::vector<int> owners(controls_.size(), -1);
    std::vector<qsizetype> counts(forms_.size(), 0);
    for (size_t i = 0; i < controls_.size(); ++i) {
        const FoundControl& found = controls_[i];
        owners[i] = found.formAttribute >= 0
                        ? firstWithId_.value(formAttributes_[found.formAttribute], -1)
                        : ownerOf(found.offset, found.ancestorForm);
        if (owners[i] >= 0) ++counts[owners[i]];
    }
    for (size_t f = 0; f < forms_.size(); ++f)
        forms_[f].form.controls.reserve(counts[f]);
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (owners[i] < 0) continue;
        FormControl& c = controls_[i].control;
        if (c.label.isEmpty() && !c.id.isEmpty()) c.label = labelsFor_.value(c.id);
        if (c.type == u"submit" || c.type == u"image")
            if (c.hasFormAction) c.formAction = resolve(c.formAction);
        forms_[owners[i]].form.controls.append(std::move(c));
    }
    std::vector<FoundControl>().swap(controls_);
    for (const Hint& hint : hints_) {
        const int owner = ownerOf(hint.offset, hint.ancestorForm);
        if (owner >= 0 && !forms_[owner].form.captchaHints.contains(hint.text))
            forms_[owner].form.captchaHints.append(hint.text);
    }

    QList<PageForm> result;
    result.reserve(qsizetype(forms_.size()));
    for (FoundForm& found : forms_) {
        found.form.action = resolve(found.form.actionAttribute);
        result.append(std::move(found.form));
    }
    return result;
}

} // namespace

QList<PageForm> readForms(const QByteArray& utf8, const QUrl& pageUrl,
                          const QString& pageEncoding) {
    Walker walker(utf8, pageUrl, pageEncoding);
    {
        const GumboArena arena;
        GumboOptions options = arena.options();
        options.max_errors = 0; // the parse errors are not needed, and recording them is costly
        const GumboOutput* output =
            gumbo_parse_with_options(&options, utf8.constData(), utf8.size());
        walker.walk(output->root);
        // The tree is the largest thing held: it goes before the forms are put together.
    }
    return walker.assemble();
}

QList<PageForm> readForms(const QString& html, const QUrl& pageUrl) {
    return readForms(html.toUtf8(), pageUrl);
}

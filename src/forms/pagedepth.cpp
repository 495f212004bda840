#include "forms/pagedepth.h"

#include <QHash>

#include <algorithm>
#include <vector>

// The count must never fall below the parser's own: where this model cannot follow a rule
// exactly, it keeps elements open that the parser might close, never the other way round.
// Where an element may be closed is judged by the same scope walls as the parser's.

namespace {

enum Flag : unsigned {
    Void = 1u << 0,       // never open: <br>, <img>, <input>, ...
    Ignored = 1u << 1,    // <html>, <head>, <body>: the parser makes them once
    Special = 1u << 2,    // stops the search of an ordinary end tag
    Formatting = 1u << 3, // <b>, <font>, <a>, ...: the parser reopens them where they were cut
    Marker = 1u << 4,     // the formatting elements opened inside end with it
    Scope = 1u << 5,      // wall of the default scope
    TableScope = 1u << 6, // wall of the table scope
    ClosesP = 1u << 7,    // its start tag closes an open <p>
    RawText = 1u << 8,    // its text is not read as tags
    Heading = 1u << 9,
    TableSection = 1u << 10, // <tbody>, <thead>, <tfoot>
    Cell = 1u << 11,         // <td>, <th>
    Foreign = 1u << 12,      // <svg>, <math>: their content nests by other rules
    Integration = 1u << 13,  // inside svg or math, holds HTML again
    Breakout = 1u << 14,     // leaves svg or math content
    ListWall = 1u << 15,     // <ol>, <ul>: walls of the list-item scope
    ButtonWall = 1u << 16,
};

struct Known {
    const char* name;
    unsigned flags;
};

constexpr unsigned SpecialScope = Special | Scope;
constexpr unsigned SpecialP = Special | ClosesP;
constexpr unsigned BreakP = Special | ClosesP | Breakout;

constexpr Known KnownTags[] = {
    {"a", Formatting},
    {"address", SpecialP},
    {"applet", SpecialScope | Marker},
    {"area", Special | Void},
    {"article", SpecialP},
    {"aside", SpecialP},
    {"b", Formatting | Breakout},
    {"base", Special | Void},
    {"basefont", Special | Void},
    {"bgsound", Special | Void},
    {"big", Formatting | Breakout},
    {"blockquote", BreakP},
    {"body", Special | Ignored | Breakout},
    {"br", Special | Void | Breakout},
    {"button", Special | ButtonWall},
    {"caption", SpecialScope | Marker},
    {"center", BreakP},
    {"code", Formatting | Breakout},
    {"col", Special | Void},
    {"colgroup", Special},
    {"dd", Special | Breakout},
    {"annotation-xml", SpecialScope},
    {"desc", SpecialScope | Integration},
    {"details", SpecialP},
    {"dialog", SpecialP},
    {"dir", SpecialP},
    {"div", BreakP},
    {"dl", BreakP},
    {"dt", Special | Breakout},
    {"em", Formatting | Breakout},
    {"embed", Special | Void | Breakout},
    {"fieldset", SpecialP},
    {"figcaption", SpecialP},
    {"figure", SpecialP},
    {"font", Formatting | Breakout},
    {"footer", SpecialP},
    {"foreignobject", SpecialScope | Integration},
    {"form", SpecialP},
    {"frame", Special | Void},
    {"frameset", Special | Ignored},
    {"h1", BreakP | Heading},
    {"h2", BreakP | Heading},
    {"h3", BreakP | Heading},
    {"h4", BreakP | Heading},
    {"h5", BreakP | Heading},
    {"h6", BreakP | Heading},
    {"head", Special | Ignored | Breakout},
    {"header", SpecialP},
    {"hgroup", SpecialP},
    {"hr", BreakP | Void},
    {"html", Special | Ignored | Scope | TableScope},
    {"i", Formatting | Breakout},
    {"iframe", Special | RawText},
    {"image", Void},
    {"img", Special | Void | Breakout},
    {"input", Special | Void},
    {"keygen", Special | Void},
    {"li", Special | Breakout},
    {"link", Special | Void},
    {"listing", BreakP},
    {"main", SpecialP},
    {"marquee", SpecialScope | Marker},
    {"math", Foreign},
    {"menu", BreakP},
    {"meta", Special | Void | Breakout},
    {"mi", SpecialScope | Integration},
    {"mn", SpecialScope | Integration},
    {"mo", SpecialScope | Integration},
    {"ms", SpecialScope | Integration},
    {"mtext", SpecialScope | Integration},
    {"nav", SpecialP},
    {"nobr", Formatting | Breakout},
    {"noembed", Special | RawText},
    {"noframes", Special | RawText},
    {"noscript", Special},
    {"object", SpecialScope | Marker},
    {"ol", BreakP | ListWall},
    {"p", BreakP},
    {"param", Special | Void},
    {"plaintext", SpecialP | RawText},
    {"pre", BreakP},
    {"ruby", Breakout},
    {"s", Formatting | Breakout},
    {"script", Special | RawText},
    {"search", SpecialP},
    {"section", SpecialP},
    {"select", Special},
    {"small", Formatting | Breakout},
    {"source", Special | Void},
    {"span", Breakout},
    {"strike", Formatting | Breakout},
    {"strong", Formatting | Breakout},
    {"style", Special | RawText},
    {"sub", Breakout},
    {"summary", SpecialP},
    {"sup", Breakout},
    {"svg", Foreign},
    {"table", BreakP | Scope | TableScope},
    {"tbody", Special | TableSection},
    {"td", SpecialScope | Marker | Cell},
    {"template", SpecialScope | Marker | TableScope},
    {"textarea", Special | RawText},
    {"tfoot", Special | TableSection},
    {"th", SpecialScope | Marker | Cell},
    {"thead", Special | TableSection},
    {"title", SpecialScope | RawText | Integration},
    {"tr", Special},
    {"track", Special | Void},
    {"tt", Formatting | Breakout},
    {"u", Formatting | Breakout},
    {"ul", BreakP | ListWall},
    {"var", Breakout},
    {"wbr", Special | Void},
    {"xmp", SpecialP | RawText},
};

// A tag name as a number: the known names by their place in the table, every other name by
// a hash that keeps it apart from them.
using Name = quint32;
constexpr Name UnknownBit = 0x80000000u;

const QHash<QByteArray, Name>& knownNames() {
    // Never destroyed, as every table a page reader uses: a reader given up on may still be
    // running when the program ends.
    static const auto& names = *new QHash<QByteArray, Name>([] {
        QHash<QByteArray, Name> table;
        for (Name i = 0; i < std::size(KnownTags); ++i)
            table.insert(KnownTags[i].name, i);
        return table;
    }());
    return names;
}

Name nameOf(const char* known) {
    return knownNames().value(known);
}

unsigned flagsOf(Name name) {
    return name & UnknownBit ? 0 : KnownTags[name].flags;
}

bool isSpace(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char16_t lower(char16_t c) {
    return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
}

struct Entry {
    Name name;
    bool foreign;
    quint32 id = 0;     // a formatting element's place in the list of them
    bool ended = false; // a form past its end tag, still the parent of elements open inside
};

// A formatting element the parser remembers until its end tag: one cut off by another
// element's end is opened again before the next content.
struct Listed {
    Name name;
    uint key; // the tag as written: the parser keeps at most three alike
    quint32 id;
    bool open;
};

// The parser's stack of open elements, as far as its depth goes.
class Model {
  public:
    explicit Model(int stopAtDepth) : stopAt_(stopAtDepth) {
        stack_.reserve(256);
        lists_.emplace_back();
    }
    void startTag(Name name, bool selfClosing, uint key);
    void endTag(Name name);
    void text() { reopen(); }
    bool stopped() const { return estimate_.depth > stopAt_; }
    bool inForeign() const {
        return !stack_.empty() && stack_.back().foreign &&
               !(flagsOf(stack_.back().name) & Integration);
    }
    NestingEstimate estimate() const { return {estimate_.depth, estimate_.work + steps_}; }

  private:
    template <typename Match> qsizetype search(Match match, unsigned walls);
    void push(Entry entry);
    void pushFormatting(Name name, uint key);
    void popTo(qsizetype index, bool closesFormatting = false);
    std::vector<Listed>::iterator listed(quint32 id);
    void unlist(std::vector<Listed>::iterator at);
    void reopen();
    void note();

    int stopAt_;
    std::vector<Entry> stack_;
    std::vector<std::vector<Listed>> lists_; // one per marker (cells, captions, objects)
    std::vector<int> closed_{0};             // the listed elements not open, per list
    int closedTotal_ = 0;
    quint32 nextId_ = 1;
    bool formOpen_ = false; // the parser ignores a <form> until the open one's end tag
    int selects_ = 0;
    NestingEstimate estimate_;
    qint64 steps_ = 0;
};

// The parser adds <html>, <head> and <body> of its own.
constexpr int ImpliedDepth = 3;

const Name NameA = nameOf("a"), NameP = nameOf("p"), NameLi = nameOf("li"), NameDd = nameOf("dd"),
           NameDt = nameOf("dt"), NameTr = nameOf("tr"), NameForm = nameOf("form"),
           NameSelect = nameOf("select"), NameOption = nameOf("option"),
           NameOptgroup = nameOf("optgroup"), NameButton = nameOf("button"),
           NameTable = nameOf("table"), NameCaption = nameOf("caption"),
           NameAddress = nameOf("address"), NameDiv = nameOf("div"), NameTbody = nameOf("tbody"),
           NameColgroup = nameOf("colgroup");

void Model::note() {
    // Elements to be reopened count as open already.
    const int depth = int(stack_.size()) + closedTotal_ + ImpliedDepth;
    estimate_.depth = std::max(estimate_.depth, depth);
    estimate_.work += depth;
}

template <typename Match> qsizetype Model::search(Match match, unsigned walls) {
    for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0; --i) {
        ++steps_;
        if (!stack_[i].foreign && match(stack_[i].name)) return i;
        if (flagsOf(stack_[i].name) & walls) return -1;
    }
    return -1;
}

void Model::push(Entry entry) {
    stack_.push_back(entry);
    if (!entry.foreign && (flagsOf(entry.name) & Marker)) {
        lists_.emplace_back();
        closed_.push_back(0);
    }
    note();
}

std::vector<Listed>::iterator Model::listed(quint32 id) {
    std::vector<Listed>& list = lists_.back();
    for (auto it = list.end(); it != list.begin();) {
        ++steps_;
        if ((--it)->id == id) return it;
    }
    return list.end();
}

void Model::unlist(std::vector<Listed>::iterator at) {
    if (!at->open) {
        --closed_.back();
        --closedTotal_;
    }
    lists_.back().erase(at);
}

void Model::pushFormatting(Name name, uint key) {
    std::vector<Listed>& list = lists_.back();
    int alike = 0;
    auto earliest = list.end();
    for (auto it = list.end(); it != list.begin();) {
        ++steps_;
        if ((--it)->key == key && it->name == name) {
            ++alike;
            earliest = it;
        }
    }
    if (alike >= 3) unlist(earliest);
    const quint32 id = nextId_++;
    lists_.back().push_back({name, key, id, true});
    push({name, false, id});
}

void Model::popTo(qsizetype index, bool closesFormatting) {
    while (qsizetype(stack_.size()) > index) {
        const Entry top = stack_.back();
        stack_.pop_back();
        const unsigned flags = top.foreign ? 0 : flagsOf(top.name);
        if (top.name == NameSelect && !top.foreign) --selects_;
        if ((flags & Marker) && lists_.size() > 1) {
            closedTotal_ -= closed_.back();
            lists_.pop_back();
            closed_.pop_back();
        } else if (top.id) {
            auto at = listed(top.id);
            if (at == lists_.back().end()) continue;
            if (closesFormatting && qsizetype(stack_.size()) == index) {
                unlist(at);
            } else if (at->open) {
                at->open = false;
                ++closed_.back();
                ++closedTotal_;
            }
        }
    }
    while (!stack_.empty() && stack_.back().ended)
        stack_.pop_back();
}

// Before new content the parser opens again, inside the current element, the formatting
// elements another end cut off.
void Model::reopen() {
    if (closed_.back() == 0) return;
    for (Listed& l : lists_.back()) {
        ++steps_;
        if (l.open) continue;
        l.open = true;
        l.id = nextId_++;
        --closed_.back();
        --closedTotal_;
        push({l.name, false, l.id});
    }
}

void Model::startTag(Name name, bool selfClosing, uint key) {
    const unsigned flags = flagsOf(name);
    if (inForeign()) {
        // Inside svg or math a tag nests whatever it is, and closes itself when it says so.
        if (flags & Breakout)
            push({name, false});
        else if (!selfClosing)
            push({name, true});
        return;
    }
    // Blocks, list items and table parts start without reopening them; the rest reopen.
    if (!(flags & (ClosesP | Ignored | Cell | TableSection | RawText)) && name != NameLi &&
        name != NameDd && name != NameDt && name != NameTr && name != NameCaption &&
        name != NameColgroup)
        reopen();
    if (flags & (Void | Ignored)) {
        note();
        return;
    }
    const Name top = stack_.empty() ? Name(-1) : stack_.back().name;
    const bool inSelect =
        selects_ > 0 && (top == NameSelect || top == NameOption || top == NameOptgroup);
    if (inSelect && name != NameOption && name != NameOptgroup) {
        if (name == NameSelect) endTag(name); // a select inside a select ends it
        note();
        return; // the parser drops the rest
    }
    auto popTop = [&] { popTo(qsizetype(stack_.size()) - 1); };
    if ((name == NameOption || name == NameOptgroup) && top == NameOption) popTop();
    if (name == NameOptgroup && inSelect && !stack_.empty() && stack_.back().name == NameOptgroup)
        popTop();
    if (flags & ClosesP) {
        const qsizetype p = search([](Name n) { return n == NameP; }, Scope | ButtonWall);
        if (p >= 0) popTo(p);
    }
    if ((flags & Heading) && !stack_.empty() && !stack_.back().foreign &&
        (flagsOf(stack_.back().name) & Heading))
        popTop();
    if (name == NameLi || name == NameDd || name == NameDt) {
        for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0; --i) {
            ++steps_;
            const Name n = stack_[i].name;
            if (name == NameLi ? n == NameLi : (n == NameDd || n == NameDt)) {
                popTo(i);
                break;
            }
            if ((flagsOf(n) & Special) && n != NameAddress && n != NameDiv && n != NameP) break;
        }
    }
    auto closeInTable = [&](auto match) {
        const qsizetype at = search(match, TableScope);
        if (at >= 0) popTo(at);
    };
    if (flags & Cell) closeInTable([](Name n) { return (flagsOf(n) & Cell) != 0; });
    if (name == NameTr) closeInTable([](Name n) { return n == NameTr; });
    if (flags & TableSection) closeInTable([](Name n) { return (flagsOf(n) & TableSection) != 0; });
    // A row or a cell outside a row gets the row group and the row the parser adds.
    auto topIs = [&](auto match) {
        return !stack_.empty() && !stack_.back().foreign && match(stack_.back().name);
    };
    const bool rowGroup = topIs([](Name n) { return (flagsOf(n) & TableSection) != 0; });
    if ((flags & Cell) && !topIs([](Name n) { return n == NameTr; })) {
        if (!rowGroup) push({NameTbody, false});
        push({NameTr, false});
    }
    if (name == NameTr && !rowGroup) push({NameTbody, false});
    if (name == NameButton) {
        const qsizetype at = search([](Name n) { return n == NameButton; }, Scope);
        if (at >= 0) popTo(at);
    }
    if (name == NameA) {
        // An open <a> ends where a new one starts.
        const qsizetype at = search([](Name n) { return n == NameA; }, Special);
        if (at >= 0) popTo(at, true);
        std::vector<Listed>& list = lists_.back();
        for (auto it = list.begin(); it != list.end();)
            if (it->name == NameA && !it->open)
                unlist(it), it = list.begin();
            else
                ++it;
    }
    if (name == NameForm) {
        if (formOpen_) {
            note();
            return;
        }
        formOpen_ = true;
    }
    if (name == NameSelect) ++selects_;
    if (flags & Formatting)
        pushFormatting(name, key);
    else
        push({name, (flags & Foreign) != 0});
}

void Model::endTag(Name name) {
    const unsigned flags = flagsOf(name);
    note();
    auto same = [name](Name n) { return n == name; };
    if (inForeign()) {
        for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0 && stack_[i].foreign; --i) {
            ++steps_;
            if (stack_[i].name == name) {
                popTo(i);
                return;
            }
        }
    }
    if (flags & (Void | Ignored)) return;
    if (name == NameForm) {
        // The parser takes only the form off its stack, yet the form stays the parent of
        // the elements open inside it: it counts until they end.
        formOpen_ = false;
        const qsizetype at = search(same, Scope);
        if (at >= 0) stack_[at].ended = true;
        popTo(qsizetype(stack_.size()));
        return;
    }
    qsizetype at = -1;
    if (name == NameTable || name == NameTr || name == NameCaption ||
        (flags & (Cell | TableSection))) {
        at = search(same, TableScope);
    } else if (name == NameSelect) {
        at = search(same, Ignored);
    } else if (name == NameP) {
        at = search(same, Scope | ButtonWall);
    } else if (name == NameLi) {
        at = search(same, Scope | ListWall);
    } else if (flags & Heading) {
        at = search([](Name n) { return (flagsOf(n) & Heading) != 0; }, Scope);
    } else if (flags & (ClosesP | ButtonWall | Marker) || name == NameDd || name == NameDt) {
        at = search(same, Scope);
    } else {
        // An ordinary or formatting end tag: the parser looks no further than a special
        // element; past one, a formatting element is moved, which leaves the depth as it is.
        at = search(same, Special);
    }
    if (at >= 0) popTo(at, (flags & Formatting) != 0);
}

// Reads the page's tags as the tokenizer does: comments, raw text and attributes hide '<'.
class Scanner {
  public:
    Scanner(QByteArrayView html, Model& model) : html_(html), model_(model) {}
    void run();

  private:
    // At most `n` bytes from `from`: fewer at the end of the page.
    QByteArrayView mid(qsizetype from, qsizetype n) const {
        from = qMin(from, html_.size());
        return html_.sliced(from, qMin(n, html_.size() - from));
    }
    bool appropriateEnd(qsizetype at, QByteArrayView name) const;
    qsizetype tagEnd(qsizetype at, bool& selfClosing) const;
    qsizetype rawTextEnd(qsizetype at, QByteArrayView name) const;
    qsizetype scriptEnd(qsizetype at) const;

    // UTF-8: every byte of a character beyond ASCII is 0x80 or above, so it is never taken
    // for one of the ASCII characters the tokenizer looks for.
    QByteArrayView html_;
    Model& model_;
};

// "</name" followed by the end of a tag name, at `at`.
bool Scanner::appropriateEnd(qsizetype at, QByteArrayView name) const {
    const qsizetype after = at + 2 + name.size();
    if (after > html_.size()) return false;
    if (mid(at + 2, name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
    return after == html_.size() || isSpace(html_[after]) || html_[after] == u'/' ||
           html_[after] == u'>';
}

qsizetype Scanner::tagEnd(qsizetype i, bool& selfClosing) const {
    const qsizetype n = html_.size();
    selfClosing = false;
    while (i < n) {
        const char16_t c = html_[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '>') {
            return i + 1;
        } else if (c == '/') {
            ++i;
            selfClosing = i < n && html_[i] == u'>';
        } else {
            // An attribute: its name (which may begin with '='), then perhaps a value.
            selfClosing = false;
            ++i;
            while (i < n && !isSpace(html_[i]) && html_[i] != u'/' && html_[i] != u'>' &&
                   html_[i] != u'=')
                ++i;
            while (i < n && isSpace(html_[i]))
                ++i;
            if (i >= n || html_[i] != u'=') continue;
            ++i;
            while (i < n && isSpace(html_[i]))
                ++i;
            if (i < n && (html_[i] == u'"' || html_[i] == u'\'')) {
                const qsizetype close = html_.indexOf(html_[i], i + 1);
                if (close < 0) return -1;
                i = close + 1;
            } else {
                while (i < n && !isSpace(html_[i]) && html_[i] != u'>')
                    ++i;
            }
        }
    }
    return -1;
}

qsizetype Scanner::rawTextEnd(qsizetype at, QByteArrayView name) const {
    for (qsizetype i = html_.indexOf("</", at); i >= 0; i = html_.indexOf("</", i + 2))
        if (appropriateEnd(i, name)) return i;
    return -1;
}

// A script ends at its end tag, except inside "<!--" a "<script" hides the next one.
qsizetype Scanner::scriptEnd(qsizetype i) const {
    const qsizetype n = html_.size();
    enum { Data, Escaped, DoubleEscaped } state = Data;
    while (i < n) {
        const qsizetype lt = html_.indexOf('<', i);
        const qsizetype dashes = state == Data ? -1 : html_.indexOf("-->", i);
        if (dashes >= 0 && (lt < 0 || dashes < lt)) {
            state = Data;
            i = dashes + 3;
            continue;
        }
        if (lt < 0) return -1;
        if (state == Data && mid(lt, 4) == QByteArrayView("<!--")) {
            state = Escaped;
            i = lt + 4;
        } else if (state != DoubleEscaped && appropriateEnd(lt, "script")) {
            return lt;
        } else if (state == Escaped && lt + 7 <= n &&
                   mid(lt + 1, 6).compare("script", Qt::CaseInsensitive) == 0 &&
                   (lt + 7 == n || isSpace(html_[lt + 7]) || html_[lt + 7] == u'/' ||
                    html_[lt + 7] == u'>')) {
            state = DoubleEscaped;
            i = lt + 7;
        } else if (state == DoubleEscaped && appropriateEnd(lt, "script")) {
            state = Escaped;
            i = lt + 8;
        } else {
            i = lt + 1;
        }
    }
    return -1;
}

void Scanner::run() {
    const qsizetype n = html_.size();
    qsizetype i = 0;
    QByteArray name;
    while (!model_.stopped()) {
        const qsizetype lt = html_.indexOf('<', i);
        if (lt < 0 || lt + 1 >= n) return;
        if (lt > i) model_.text();
        const char16_t next = html_[lt + 1];
        if (next == '!') {
            if (mid(lt, 4) == QByteArrayView("<!--")) {
                // "<!-->" and "<!--->" are whole comments; "--!>" ends one too.
                qsizetype end = -1;
                for (qsizetype d = html_.indexOf("--", lt + 2); d >= 0;
                     d = html_.indexOf("--", d + 1)) {
                    if (d + 2 < n && html_[d + 2] == u'>') {
                        end = d + 3;
                        break;
                    }
                    if (d + 3 < n && html_[d + 2] == u'!' && html_[d + 3] == u'>') {
                        end = d + 4;
                        break;
                    }
                }
                if (end < 0) return;
                i = end;
            } else if (model_.inForeign() && mid(lt, 9) == QByteArrayView("<![CDATA[")) {
                const qsizetype end = html_.indexOf("]]>", lt + 9);
                if (end < 0) return;
                i = end + 3;
            } else {
                const qsizetype end = html_.indexOf('>', lt + 2);
                if (end < 0) return;
                i = end + 1;
            }
            continue;
        }
        if (next == '?' || (next == '/' && lt + 2 < n && !isLetter(html_[lt + 2]))) {
            // A bogus comment, or "</>", which is nothing.
            const qsizetype end = html_.indexOf('>', lt + 2);
            if (end < 0) return;
            i = end + 1;
            continue;
        }
        const bool end = next == '/';
        qsizetype at = lt + (end ? 2 : 1);
        if (at >= n) return;
        if (!isLetter(html_[at])) {
            i = lt + 1; // a '<' in text
            continue;
        }
        qsizetype nameEnd = at;
        while (nameEnd < n && !isSpace(html_[nameEnd]) && html_[nameEnd] != u'/' &&
               html_[nameEnd] != u'>')
            ++nameEnd;
        // Lowercased into the room the last name left, written in place.
        name.resize(3 * (nameEnd - at));
        char* out = name.data();
        for (; at < nameEnd; ++at) {
            const char16_t c = lower(html_[at]);
            if (c < 0x80) {
                *out++ = char(c);
            } else { // kept apart from every other name, never equal to a known one
                *out++ = '\x01';
                *out++ = char(c >> 8);
                *out++ = char(c & 0xff);
            }
        }
        name.resize(out - name.constData());
        bool selfClosing = false;
        const qsizetype after = tagEnd(at, selfClosing);
        if (after < 0) return; // the page ends inside the tag: the parser drops it
        auto known = knownNames().constFind(name);
        const Name tag = known != knownNames().cend() ? *known : (qHash(name) | UnknownBit);
        if (end) {
            model_.endTag(tag);
            i = after;
            continue;
        }
        const bool foreign = model_.inForeign();
        // Only formatting elements are told apart by the tag as written.
        const uint key = flagsOf(tag) & Formatting ? uint(qHash(mid(lt, after - lt))) : 0;
        model_.startTag(tag, selfClosing, key);
        i = after;
        if (foreign || !(flagsOf(tag) & RawText) || model_.inForeign()) continue;
        if (name == "plaintext") return;
        const qsizetype close = name == "script" ? scriptEnd(i) : rawTextEnd(i, name);
        if (close < 0) return;
        i = close;
    }
}

} // namespace

NestingEstimate estimateNesting(QByteArrayView utf8, int stopAtDepth) {
    Model model(stopAtDepth);
    Scanner(utf8, model).run();
    return model.estimate();
}

NestingEstimate estimateNesting(QStringView html, int stopAtDepth) {
    return estimateNesting(html.toUtf8(), stopAtDepth);
}

QString nestingProblem(QByteArrayView utf8) {
    const NestingEstimate estimate = estimateNesting(utf8, MaxPageDepth);
    if (estimate.depth > MaxPageDepth)
        return QStringLiteral("the page nests its elements more than %1 levels deep, which no "
                              "real add page does")
            .arg(MaxPageDepth);
    if (estimate.work > MaxPageNestingWork)
        return QStringLiteral("the page holds more deeply nested elements than any real add "
                              "page, too many to read");
    return {};
}

QString nestingProblem(QStringView html) {
    return nestingProblem(html.toUtf8());
}

#include "forms/formproposal.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <vector>

#include "files/cp1252.h"
#include "forms/categorymatch.h"
#include "forms/entrylist.h"
#include "forms/fieldsynonyms.h"
#include "forms/matchtext.h"
#include "forms/pagedecode.h"
#include "forms/submitform.h"

namespace {

constexpr double Threshold = 45;

enum class Kind { Text, TextArea, Select, Radio };

// Where a control is named: its name or id, a text the user reads beside it, or a hint.
enum class Place { Name, Label, Hint };

// Words of one place a control is named in, and how much that place counts.
struct Source {
    QStringList words;
    QString joined;
    double weight;
    Place place;
    bool strong;           // a word that rules a field out rules it out for the whole control
    QStringList vetoWords; // the words checked against a field's "never" list
    QString vetoJoined;
};

// A control the user types into or picks from; radios of one name are one candidate.
struct Candidate {
    Kind kind;
    QString type;
    QList<int> controls; // indexes into the form's controls
    std::vector<Source> sources;
    QString placeholder;
    bool namesTheListing = false; // see namesTheListing()
};

bool isTextType(const QString& type) {
    return type == u"text" || type == u"search" || type == u"url" || type == u"email" ||
           type == u"tel" || type == u"number";
}

// The last part of a structured name: "startup[founder]" gives "founder",
// "ctl00$Main$txtUrl" "txtUrl", "form:email" "email". The words before it name the thing
// the form is about, so they count for matching ("site[name]" is the site's title) but
// never rule a field out.
QString lastPart(const QString& name) {
    qsizetype open = name.lastIndexOf(u'[');
    if (open >= 0) {
        const qsizetype close = name.indexOf(u']', open);
        const QString inner = name.mid(open + 1, close < 0 ? -1 : close - open - 1);
        if (!inner.trimmed().isEmpty()) return inner;
    }
    for (QChar separator : {u'$', u':', u'.'}) {
        const qsizetype at = name.lastIndexOf(separator);
        if (at >= 0 && at + 1 < name.size()) return name.mid(at + 1);
    }
    return name;
}

void addSource(Candidate& candidate, const QString& text, double weight, Place place, bool strong,
               int lastWords = 0, bool structured = false) {
    QStringList words = wordsOf(text);
    if (lastWords > 0 && words.size() > lastWords) words = words.mid(words.size() - lastWords);
    if (words.isEmpty()) return;
    QString joined = words.join(QString());
    QStringList vetoWords = structured ? wordsOf(lastPart(text)) : words;
    QString vetoJoined = vetoWords.join(QString());
    candidate.sources.push_back({std::move(words), std::move(joined), weight, place, strong,
                                 std::move(vetoWords), std::move(vetoJoined)});
}

// The words every one of `names` starts with, and those every one ends with, when each
// name keeps a word of its own: a plugin's "lsp_" prefix, a "record[...]" wrapper, a
// "_field" suffix. Such words name the form, not the field.
struct SharedWords {
    qsizetype leading = 0;
    qsizetype trailing = 0;
};

SharedWords sharedWords(const std::vector<QStringList>& names) {
    SharedWords shared;
    if (names.size() < 3) return shared;
    qsizetype shortest = names.front().size();
    for (const QStringList& words : names)
        shortest = qMin(shortest, words.size());
    auto same = [&](auto wordAt) {
        const QString word = wordAt(names.front());
        for (const QStringList& words : names)
            if (wordAt(words) != word) return false;
        return true;
    };
    while (shared.leading + 1 < shortest &&
           same([&](const QStringList& w) { return w[shared.leading]; }))
        ++shared.leading;
    while (shared.leading + shared.trailing + 1 < shortest &&
           same([&](const QStringList& w) { return w[w.size() - 1 - shared.trailing]; }))
        ++shared.trailing;
    return shared;
}

// A name or id with the words all the form's controls share taken off.
QString ownPart(const QString& text, const SharedWords& shared) {
    if (shared.leading == 0 && shared.trailing == 0) return text;
    const QStringList words = wordsOf(text);
    return words.mid(shared.leading, words.size() - shared.leading - shared.trailing).join(u' ');
}

// A field the page asks people to leave empty, to catch programs that fill in everything.
bool isTrap(const FormControl& c) {
    const QString text =
        (c.label + u' ' + c.placeholder + u' ' + c.followingText.left(80) + u' ' + c.className)
            .toLower();
    for (const char* phrase : {"do not fill", "don't fill", "leave this empty", "leave this blank",
                               "leave blank", "leave empty", "spambot", "honeypot", "hpot"})
        if (text.contains(QLatin1StringView(phrase))) return true;
    return false;
}

// "Name" alone is a person's name or the name of what is listed; a hint that calls it a
// project's, a site's or a link's name ("Company or project name", "Naam van de link") says it
// is the latter, which a directory shows as the listing's title.
bool namesTheListing(const FormControl& c, const QString& ownName) {
    auto bare = [](const QStringList& words) {
        return words.size() == 1 && hasAnyWord(words, {"name", "naam", "nom", "nome", "nombre"});
    };
    if (!bare(wordsOf(ownName))) return false;
    const QStringList label = wordsOf(c.label);
    if (!label.isEmpty() && !bare(label)) return false;
    return hasAnyWord(wordsOf(c.placeholder + u' ' + c.title + u' ' + c.ariaLabel),
                      {"project", "site", "website", "product", "app", "tool", "service", "startup",
                       "listing", "brand", "link"});
}

std::vector<Candidate> candidatesOf(const PageForm& form) {
    std::vector<Candidate> candidates;
    QHash<QString, int> radioGroups;
    for (int i = 0; i < form.controls.size(); ++i) {
        const FormControl& c = form.controls[i];
        if (c.name.isEmpty() || c.disabled || c.readOnly) continue;
        Kind kind;
        if (c.tag == u"textarea")
            kind = Kind::TextArea;
        else if (c.tag == u"select")
            kind = Kind::Select;
        else if (c.type == u"radio")
            kind = Kind::Radio;
        else if (c.tag == u"input" && isTextType(c.type))
            kind = Kind::Text;
        else
            continue;
        if (kind == Kind::Radio) {
            auto group = radioGroups.constFind(c.name);
            if (group != radioGroups.constEnd()) {
                candidates[*group].controls.append(i);
                continue;
            }
            radioGroups.insert(c.name, int(candidates.size()));
        }
        if (isTrap(c)) continue;
        candidates.push_back({kind, c.type, {i}, {}, c.placeholder});
    }

    std::vector<QStringList> names;
    std::vector<QStringList> ids;
    for (const Candidate& candidate : candidates) {
        const FormControl& c = form.controls[candidate.controls.first()];
        names.push_back(wordsOf(c.name));
        if (!c.id.isEmpty()) ids.push_back(wordsOf(c.id));
    }
    const SharedWords sharedName = sharedWords(names);
    const SharedWords sharedId = ids.size() == names.size() ? sharedWords(ids) : SharedWords{};
    for (Candidate& candidate : candidates) {
        const FormControl& c = form.controls[candidate.controls.first()];
        const QString name = ownPart(c.name, sharedName);
        const QString id = ownPart(c.id, sharedId);
        candidate.namesTheListing = namesTheListing(c, name);
        addSource(candidate, name, 1.0, Place::Name, true, 0, name == c.name);
        addSource(candidate, id, 0.9, Place::Name, true, 0, id == c.id);
        if (candidate.kind != Kind::Radio) {
            addSource(candidate, c.label, 0.95, Place::Label, true);
            addSource(candidate, c.ariaLabel, 0.95, Place::Label, true);
            addSource(candidate, c.placeholder, 0.8, Place::Label, true);
            addSource(candidate, c.title, 0.7, Place::Hint, false);
        }
        addSource(candidate, c.cellLabel, 0.9, Place::Label, true);
        addSource(candidate, c.precedingText, 0.6, Place::Hint, false, 4);
        addSource(candidate, c.legend, 0.5, Place::Hint, false);
    }
    return candidates;
}

bool hasWord(const Source& source, const char* word) {
    const QLatin1StringView w(word);
    // A word longer than all the words together cannot be among them.
    if (w.size() > source.vetoJoined.size()) return false;
    for (const QString& own : source.vetoWords)
        if (own.size() == w.size() && own == w) return true;
    return source.vetoWords.size() == 1 && w.size() >= 4 && source.vetoJoined.size() <= 24 &&
           source.vetoJoined.contains(w);
}

// Phrases split into words once.
struct PreparedPhrase {
    QStringList words;
    QString joined;
    int weight;
};
struct PreparedField {
    std::vector<PreparedPhrase> phrases;
    std::span<const char* const> never;
};

const std::vector<PreparedField>& preparedFields() {
    // Never destroyed: a reader given up on may still be running when the program ends.
    static const auto& prepared = *new std::vector<PreparedField>([] {
        std::vector<PreparedField> fields;
        for (const FieldSynonyms& entry : fieldSynonyms()) {
            PreparedField field{{}, entry.never};
            for (const FieldPhrase& phrase : entry.phrases) {
                QStringList words = QString::fromUtf8(phrase.words).split(u' ');
                QString joined = words.join(QString());
                field.phrases.push_back({std::move(words), std::move(joined), phrase.weight});
            }
            fields.push_back(std::move(field));
        }
        return fields;
    }());
    return prepared;
}

double sourceScore(const PreparedField& field, const Source& source) {
    double best = 0;
    double adjust = 0;
    for (const PreparedPhrase& phrase : field.phrases) {
        const double fit = phraseFit(phrase.words, phrase.joined, source.words, source.joined);
        if (fit <= 0) continue;
        if (phrase.weight <= 10)
            adjust += phrase.weight;
        else
            best = qMax(best, phrase.weight * fit);
    }
    return best > 0 ? qMax(0.0, best + adjust) : 0;
}

// What the whole form tells about its fields.
struct FormContext {
    bool asksPassword = false; // a user name then names an account, not the listing's owner
};

// A label that says plainly what a field is: it outweighs a word of the control's name that
// would rule the field out ("Your Name" on "user_name").
constexpr double StrongLabel = 90;

// Without a password to go with it, a user name is the name of whoever lists the site.
double ownerNameScore(const Source& source) {
    static const auto& phrases =
        *new std::array<PreparedPhrase, 3>{{{{"username"}, "username", 90},
                                            {{"user", "name"}, "username", 90},
                                            {{"user"}, "user", 60}}};
    double best = 0;
    for (const PreparedPhrase& phrase : phrases)
        best = qMax(best, phrase.weight *
                              phraseFit(phrase.words, phrase.joined, source.words, source.joined));
    return best;
}

double fieldScore(int fieldIndex, const Candidate& candidate, const FormContext& context) {
    const PreparedField& field = preparedFields()[fieldIndex];
    const auto field_ = static_cast<StandardField>(fieldIndex);
    const bool ownerName = field_ == StandardField::Name && !context.asksPassword;
    if (candidate.namesTheListing) {
        if (field_ == StandardField::Title) return 95;
        if (field_ == StandardField::Name || field_ == StandardField::Company) return 0;
    }
    double best = 0;
    double others = 0;
    double bestLabel = 0;
    bool nameRulesOut = false;
    for (const Source& source : candidate.sources) {
        bool ruledOut = false;
        for (const char* word : field.never) {
            if (ownerName && (qstrcmp(word, "user") == 0 || qstrcmp(word, "username") == 0))
                continue;
            if (hasWord(source, word)) ruledOut = true;
        }
        if (ruledOut) {
            if (source.place == Place::Name)
                nameRulesOut = true;
            else if (source.strong)
                return 0;
            continue;
        }
        double score = sourceScore(field, source);
        if (ownerName) score = qMax(score, ownerNameScore(source));
        score *= source.weight;
        if (source.place == Place::Label) bestLabel = qMax(bestLabel, score);
        others += qMin(score, best);
        best = qMax(best, score);
    }
    if (nameRulesOut && bestLabel < StrongLabel) return 0;
    // A text area that names no field is most likely the description.
    if (best <= 0 && candidate.kind == Kind::TextArea && field_ == StandardField::Desc)
        return Threshold + 5;
    if (best <= 0) return 0;
    double score = best + qMin(20.0, 0.15 * others);

    auto is = [&](std::initializer_list<StandardField> fields) {
        return std::find(fields.begin(), fields.end(), field_) != fields.end();
    };
    switch (candidate.kind) {
    case Kind::Text:
        if (candidate.type == u"url") score = is({StandardField::Url}) ? score + 30 : score * 0.5;
        if (candidate.type == u"email")
            score = is({StandardField::Email}) ? score + 40 : score * 0.3;
        if (candidate.type == u"tel")
            score = is({StandardField::Phone, StandardField::Fax}) ? score + 15 : score * 0.5;
        if (candidate.placeholder.contains(u'@') && is({StandardField::Email})) score += 20;
        break;
    case Kind::TextArea:
        if (is({StandardField::Desc}))
            score = qMax(score + 10, Threshold + 5);
        else if (!is({StandardField::Keywords, StandardField::Address}))
            score *= 0.5;
        break;
    case Kind::Select:
    case Kind::Radio:
        if (is({StandardField::Category, StandardField::Country, StandardField::State}))
            score += 10;
        else
            score *= 0.3;
        break;
    }
    return score;
}

// Everything fieldScore reads of a candidate and the form, written out. Words hold only
// letters and digits, so spaces and control characters keep the parts apart.
QString memoKey(const Candidate& candidate, const FormContext& context) {
    QString key;
    key += QChar(u'0' + int(candidate.kind));
    key += candidate.namesTheListing ? u'n' : u'-';
    key += context.asksPassword ? u'p' : u'-';
    key += candidate.placeholder.contains(u'@') ? u'@' : u'-';
    key += candidate.type;
    for (const Source& source : candidate.sources) {
        key += u'\x1e';
        key += QChar(u'0' + int(source.place));
        key += source.strong ? u's' : u'-';
        key += QString::number(source.weight);
        key += u'\x1f';
        key += source.words.join(u' ');
        key += u'\x1f';
        key += source.vetoWords.join(u' ');
    }
    return key;
}

// A form of one text box named like a search, and nothing else to type in.
bool isSearchBox(const PageForm& form, const std::vector<Candidate>& candidates) {
    static const auto& searchNames = *new QStringList{
        "q",          "s", "search",     "query",        "keywords", "keyword", "term",
        "terms",      "k", "searchterm", "search_query", "find",     "qs",      "search_string",
        "searchword", "kw"};
    int texts = 0;
    bool searchy = false;
    for (const Candidate& candidate : candidates) {
        if (candidate.kind == Kind::TextArea) return false;
        if (candidate.kind != Kind::Text) continue;
        ++texts;
        const FormControl& c = form.controls[candidate.controls.first()];
        searchy = c.type == u"search" || searchNames.contains(c.name.toLower());
    }
    return texts == 1 && searchy;
}

} // namespace

FieldMapping mapFields(const PageForm& form, FieldScoreMemo* memo) {
    FieldMapping mapping;
    mapping.control.fill(-1);
    const std::vector<Candidate> candidates = candidatesOf(form);
    mapping.searchBox = isSearchBox(form, candidates);
    FormContext context;
    for (const FormControl& c : form.controls)
        context.asksPassword = context.asksPassword || c.type == u"password";

    struct Pair {
        double score;
        int candidate;
        int field;
    };
    std::vector<Pair> pairs;
    for (int k = 0; k < int(candidates.size()); ++k) {
        auto scoresOf = [&] {
            std::array<double, StandardFieldCount> scores;
            for (int f = 0; f < StandardFieldCount; ++f)
                scores[f] = fieldScore(f, candidates[k], context);
            return scores;
        };
        std::array<double, StandardFieldCount> scores;
        if (memo) {
            const QString key = memoKey(candidates[k], context);
            auto known = memo->constFind(key);
            if (known == memo->constEnd()) known = memo->insert(key, scoresOf());
            scores = *known;
        } else {
            scores = scoresOf();
        }
        for (int f = 0; f < StandardFieldCount; ++f)
            if (scores[f] >= Threshold) pairs.push_back({scores[f], k, f});
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.score > b.score; });
    std::vector<bool> taken(candidates.size(), false);
    for (const Pair& pair : pairs) {
        if (taken[pair.candidate] || mapping.control[pair.field] >= 0) continue;
        taken[pair.candidate] = true;
        mapping.control[pair.field] = candidates[pair.candidate].controls.first();
        mapping.score[pair.field] = pair.score;
        ++mapping.matched;
        mapping.total += pair.score;
    }
    return mapping;
}

namespace {

bool looksRandom(const QString& value) {
    if (value.size() < 16) return false;
    bool letter = false, digit = false;
    for (QChar ch : value) {
        if (ch.isSpace()) return false;
        letter = letter || ch.isLetter();
        digit = digit || ch.isDigit();
    }
    return letter && digit;
}

bool isFreshName(const QString& name) {
    const QString lower = name.toLower();
    if (lower.contains(u"generator")) return false; // ASP.NET's page constant
    for (const char* piece : {"csrf", "xsrf", "token", "nonce", "authenticity", "viewstate",
                              "eventvalidation", "formkey", "form_key", "form_build_id", "sessid",
                              "session", "captcha", "hash", "timestamp", "_sid"})
        if (lower.contains(QLatin1StringView(piece))) return true;
    return false;
}

// A label that marks its field as one the user must fill.
bool markedRequired(const FormControl& c) {
    if (c.required) return true;
    for (const QString* text : {&c.label, &c.cellLabel}) {
        if (text->contains(u'*') || text->contains(u"required", Qt::CaseInsensitive)) return true;
    }
    QString before = c.precedingText.trimmed();
    while (before.endsWith(u':') || before.endsWith(u' '))
        before.chop(1);
    return before.endsWith(u'*') || before.startsWith(u'*');
}

// An unticked box that agrees to the rules or terms: engines often refuse a site without it.
bool asksConsent(const FormControl& c) {
    if (c.required) return true;
    const QStringList words = wordsOf(c.label + u' ' + c.followingText.left(60) + u' ' + c.name);
    return hasAnyWord(
        words, {"agree", "agreerules", "accept", "terms", "rules", "conditions", "tos", "consent"});
}

bool isButton(const FormControl& c) {
    return c.type == u"submit" || c.type == u"image" || c.type == u"reset" || c.type == u"button";
}

bool hasLineLongerThan(const QString& text, int columns) {
    for (const QStringView line : QStringView(text).split(u'\n'))
        if (line.size() - (line.endsWith(u'\r') ? 1 : 0) > columns) return true;
    return false;
}

// An entry as an extra field, or with the reason a definition cannot send it as a browser
// does.
void addExtra(FormProposal& proposal, const FormEntry& entry, const FormControl& c) {
    ProposedExtra extra{entry.name, entry.value};
    if (!toCp1252(entry.name) || !toCp1252(entry.value))
        extra.leftOut = QStringLiteral("an engine file cannot hold this text");
    else if (entry.name.contains(u','))
        extra.leftOut = QStringLiteral("an extra field's name cannot hold a comma");
    else if (entry.name.contains(u'\n') || entry.value.contains(u'\n'))
        extra.leftOut = QStringLiteral("an engine file cannot hold a line break");
    else if (c.hardWrap && entry.name == c.name && hasLineLongerThan(entry.value, c.columns))
        extra.leftOut =
            QStringLiteral("the browser breaks its long lines where they wrap on screen");
    extra.fitsCp1252 = extra.leftOut.isEmpty();
    proposal.extras.append(std::move(extra));
}

// A browser refuses to send the form while a required box is unticked or a required radio
// group has no choice: the user ticks the box, or picks one of the group (its first).
std::vector<bool> requiredTicks(const PageForm& form, const std::vector<bool>& mapped) {
    std::vector<bool> ticked(form.controls.size(), false);
    const QStringList required = requiredNames(form);
    QStringList answeredGroups;
    for (const FormControl& c : form.controls)
        if (c.type == u"radio" && c.checked && !c.disabled) answeredGroups.append(c.name);
    for (int i = 0; i < form.controls.size(); ++i) {
        const FormControl& c = form.controls[i];
        if (mapped[i] || c.disabled || c.inDatalist || c.checked || c.name.isEmpty()) continue;
        if (c.type == u"checkbox") {
            ticked[i] = c.required;
        } else if (c.type == u"radio" && required.contains(c.name) &&
                   !answeredGroups.contains(c.name)) {
            ticked[i] = true;
            answeredGroups.append(c.name);
        }
    }
    return ticked;
}

// The entry list with the ticked controls' entries in their places.
QList<FormEntry> withTicks(const QList<FormEntry>& entries, const PageForm& form,
                           const std::vector<bool>& ticked) {
    QList<FormEntry> all;
    all.reserve(entries.size());
    int next = 0;
    auto tickBefore = [&](int control) {
        for (; next < control; ++next)
            if (ticked[next])
                all.append({form.controls[next].name, form.controls[next].value, next});
    };
    for (const FormEntry& entry : entries) {
        tickBefore(entry.control);
        all.append(entry);
    }
    tickBefore(int(form.controls.size()));
    return all;
}

bool mentionsAny(const QString& script, std::initializer_list<const char*> pieces) {
    for (const char* piece : pieces)
        if (script.contains(QLatin1StringView(piece), Qt::CaseInsensitive)) return true;
    return false;
}

// An action of "javascript:" or "#" (a page that posts to itself leaves the action empty),
// or no action and a script on the form that sets the address, sends the form itself or
// stops the plain submission. A script that only checks the fields (onsubmit="return
// check()") leaves the page's address in force.
bool actionSetByScript(const PageForm& form, int submitter) {
    const QString action = form.actionAttribute.toLower();
    if (action.startsWith(u"javascript:") || action == u"#") return true;
    if (!action.isEmpty()) return false;
    QString scripts = form.onSubmit;
    if (submitter >= 0) scripts += u' ' + form.controls[submitter].onClick;
    if (mentionsAny(scripts, {"action", "ajax", "fetch(", "xmlhttprequest", "$.post", ".submit(",
                              "preventdefault", "return false"}))
        return true;
    if (submitter < 0)
        for (const FormControl& c : form.controls)
            if ((c.type == u"button" || c.tag == u"a") && !c.onClick.isEmpty()) return true;
    return false;
}

} // namespace

FormProposal proposeDefinition(const PageForm& form) {
    FormProposal proposal;
    const FieldMapping mapping = mapFields(form);
    std::vector<bool> mapped(form.controls.size(), false);
    QStringList mappedNames;
    for (int f = 0; f < StandardFieldCount; ++f) {
        const int index = mapping.control[f];
        if (index < 0) continue;
        proposal.fields[f] = form.controls[index].name;
        mappedNames.append(form.controls[index].name);
    }
    // Radios share their name, so every radio of a mapped group is mapped.
    for (int i = 0; i < form.controls.size(); ++i)
        mapped[i] = mappedNames.contains(form.controls[i].name) &&
                    form.controls[i].type != u"hidden" && form.controls[i].type != u"submit";

    const int submitter = chooseSubmitter(form);
    proposal.action = submitAction(form, submitter);
    proposal.method = submitMethod(form, submitter);
    bool dialog = form.dialog;
    QString enctype = form.enctype;
    if (submitter >= 0) {
        const FormControl& button = form.controls[submitter];
        if (!button.formMethod.isEmpty()) dialog = button.formMethod == u"dialog";
        if (!button.formEnctype.isEmpty()) enctype = button.formEnctype;
    }
    proposal.charset = submissionCharset(form);

    // What the browser sends once the user has ticked what the form requires, but for the
    // fields a user types and the files they pick.
    const std::vector<bool> ticked = requiredTicks(form, mapped);
    for (const FormEntry& entry : withTicks(submissionEntries(form, submitter), form, ticked)) {
        const FormControl& c = form.controls[entry.control];
        if ((mapped[entry.control] && entry.name == c.name) || c.type == u"file") continue;
        addExtra(proposal, entry, c);
        proposal.extras.last().requiredByForm = ticked[entry.control];
    }

    const QStringList captchaNames = captchaSigns(form);
    proposal.captcha = !captchaNames.isEmpty();
    QStringList requiredUnfilled;
    QStringList unticked;
    bool fileUpload = false;
    for (int i = 0; i < form.controls.size(); ++i) {
        const FormControl& c = form.controls[i];
        if (mapped[i] || c.disabled || c.inDatalist) continue;
        if (c.type == u"file") {
            fileUpload = true;
            continue;
        }
        if (c.name.isEmpty() || isButton(c)) continue;
        if (c.type == u"checkbox" || c.type == u"radio") {
            if (!c.checked && !ticked[i] && c.type == u"checkbox" && asksConsent(c) &&
                !unticked.contains(c.name)) {
                unticked.append(c.name);
            }
            continue;
        }
        if (c.tag == u"select") continue;
        if (c.type == u"hidden") {
            if ((isFreshName(c.name) || looksRandom(c.value)) &&
                !proposal.freshFields.contains(c.name))
                proposal.freshFields.append(c.name);
        } else if (c.value.isEmpty() && markedRequired(c) && !mentionsCaptcha(c) &&
                   !requiredUnfilled.contains(c.name)) {
            requiredUnfilled.append(c.name);
        }
    }

    const int categoryControl = mapping.control[int(StandardField::Category)];
    if (categoryControl >= 0) proposeCategories(form, categoryControl, proposal.categories);

    if (proposal.captcha)
        proposal.warnings.append(
            QString("The form asks for a CAPTCHA (%1): an engine refuses a submission "
                    "without it.")
                .arg(captchaNames.join(", ")));
    if (actionSetByScript(form, submitter))
        proposal.warnings.append("The form's address seems to be set by a script on the page; "
                                 "check the action.");
    if (enctype != u"application/x-www-form-urlencoded")
        proposal.warnings.append(QString("The form is sent as %1; the engine may "
                                         "refuse a submission sent as a plain form.")
                                     .arg(enctype));
    if (dialog)
        proposal.warnings.append("The form only closes a dialog on the page and sends nothing; "
                                 "it is not the form that adds sites.");
    for (const ProposedExtra& extra : proposal.extras)
        if (!extra.leftOut.isEmpty())
            proposal.warnings.append(QString("%1 is left out: %2.").arg(extra.name, extra.leftOut));
    if (fileUpload)
        proposal.warnings.append("The form uploads a file, which a submission cannot send.");
    for (const QString& name : unticked)
        proposal.warnings.append(
            QString("The form asks to tick %1 (the rules or terms); add \"%1,on\" or its value "
                    "as an extra field if the engine needs it.")
                .arg(name));
    for (const QString& name : requiredUnfilled)
        proposal.warnings.append(
            QString("The form requires %1, which no standard field fills.").arg(name));
    return proposal;
}

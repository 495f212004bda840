/*
 * Scores every usable option of a select or radio group against each category name and proposes
 * the best one that reaches 50. Texts are compared as sorted sets of word numbers handed out by
 * one Vocabulary, so sets can be compared only when their numbers come from the same vocabulary or
 * from a copy of it. The Matcher splits the category names once and numbers their words. For each
 * page, choicesOf turns the options into their own words plus their ancestors' words, and
 * proposeCategories runs every category over those choices.
 */
#include "forms/categorymatch.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "forms/matchtext.h"

namespace {

using WordSet = std::vector<int>; // sorted word numbers

// Numbers words in the order they are first met. Nothing is removed, so a number never changes,
// and a copy agrees with its source on each word known when the copy was made.
class Vocabulary {
  public:
    // Drops filler words and cuts plurals roughly: "industries" becomes "industry", "sports"
    // becomes "sport", "business" stays because of its "ss". The result need not be a real word
    // ("miscellaneous" loses its "s" too); it only has to come out the same for options and
    // categories. A text of filler words alone gives an empty set.
    WordSet wordsOfText(const QString& text) {
        WordSet set;
        for (QString word : wordsOf(text)) {
            if (word == u"and" || word == u"the" || word == u"of" || word == u"amp") continue;
            if (word == u"misc") word = "miscellaneous";
            if (word.size() > 4 && word.endsWith(u"ies"))
                word = word.chopped(3) + u'y';
            else if (word.size() > 3 && word.endsWith(u's') && !word.endsWith(u"ss"))
                word.chop(1);
            set.push_back(idOf(word));
        }
        // The set algorithms and binary searches below rely on sorted numbers.
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        return set;
    }

  private:
    int idOf(const QString& word) {
        auto it = ids_.constFind(word);
        if (it != ids_.constEnd()) return *it;
        const int id = int(ids_.size());
        ids_.insert(word, id);
        return id;
    }
    QHash<QString, int> ids_;
};

// An empty `small` is included in every set, so callers must rule it out where that would count as
// a match.
bool includes(const WordSet& big, const WordSet& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// Walks both sorted sets together, moving on in the one with the smaller number; an empty set
// overlaps nothing.
bool overlaps(const WordSet& a, const WordSet& b) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) return true;
        *i < *j ? ++i : ++j;
    }
    return false;
}

struct Choice {
    QString value;
    QString text;
    WordSet leaf;
    WordSet parentWords; // every ancestor's words together
    // Kept apart from `parentWords`, which can be empty under a heading made only of filler words.
    bool hasParent = false;
};

struct Category {
    WordSet parent;               // "Business"
    WordSet child;                // "Finance"; empty for "Business => General" and "Miscellaneous"
    std::vector<WordSet> aliases; // other names of the parent ("Health" for "Medical")
    WordSet parentWords;          // the parent's words and its aliases'
};

// Other names directories give the top-level groups.
struct ParentAlias {
    const char* parent;
    const char* alias;
};
// `parent` must be spelt as in the category name, case included. A parent may have several rows,
// and each becomes an alias of its own.
constexpr ParentAlias ParentAliases[] = {
    {"Medical", "Health"},           {"Consumer", "Shopping"},    {"Computer", "Internet"},
    {"Travel", "Tourism"},           {"Real Estate", "Property"}, {"Business", "Commerce"},
    {"Business", "Economy"},         {"Sports", "Recreation"},    {"Manufacturing", "Industry"},
    {"Transportation", "Transport"}, {"Automotive", "Autos"},     {"Automotive", "Cars"},
    {"Government", "Politics"},      {"Education", "Schools"},    {"Miscellaneous", "Other"},
};

// An option without a value or without words is always skipped. Otherwise it takes a prompting
// word and a second sign: "Select a category" goes, while "Personal Selection" with value "12"
// stays, since it neither starts with the prompt nor lacks a value.
bool isPlaceholder(const SelectOption& option) {
    const QString value = option.value.trimmed().toLower();
    if (value.isEmpty() || wordsOf(option.text).isEmpty()) return true;
    const QString text = option.text.trimmed().toLower();
    const bool prompt = text.contains(u"select") || text.contains(u"choose") ||
                        text.contains(u"please") || text.contains(u"pick");
    const bool noValue =
        value == u"0" || value == u"-1" || value == u"none" || value == u"null" || value == u"#";
    return prompt && (noValue || text.startsWith(u'-') || text.startsWith(u"select") ||
                      text.startsWith(u"choose") || text.startsWith(u"please"));
}

bool isIndent(QChar ch) {
    return ch.isSpace() || ch == u'-' || ch == u'_' || ch == u'|' || ch == u'.' || ch == u'>' ||
           ch == u'\u00bb' || ch == u'\u2192' || ch == u'\u2022' || ch == u'+' || ch == u'*' ||
           ch == u'~' || ch == u'\u2014' || ch == u'\u2013' || ch == u'\u2514' || ch == u'\u251c' ||
           ch == u'\u2500';
}

// "-" is not among these, so "E-Commerce" stays one segment.
bool isSeparator(QChar ch) {
    return ch == u'>' || ch == u'\u00bb' || ch == u'\u2192' || ch == u':' || ch == u'|' ||
           ch == u'\\';
}

// The segments of a shown path: "Business > Finance" and "Business: Finance" give two,
// a trailing count "(12)" is dropped.
QStringList pathSegments(QString text) {
    text = text.trimmed();
    if (text.endsWith(u')')) {
        // In "Finance (12)" the bracket opens at 8 and only digits follow up to the closing one,
        // so "Finance" is left. A text that is nothing but "(12)" has its bracket at 0 and is
        // kept.
        const qsizetype open = text.lastIndexOf(u'(');
        bool digits = open > 0;
        for (qsizetype i = open + 1; digits && i < text.size() - 1; ++i)
            digits = text[i].isDigit() || text[i].isSpace();
        if (digits) text = text.left(open).trimmed();
    }
    QStringList segments;
    QString segment;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A slash separates only after a space: "Arts / Crafts" gives two segments, "Arts/Crafts"
        // one.
        const bool slash = ch == u'/' && i > 0 && text[i - 1] == u' ';
        // For "=>" the "=" ends the segment, and the ">" that follows then ends an empty one,
        // which is not added.
        if (isSeparator(ch) || slash ||
            (ch == u'=' && i + 1 < text.size() && text[i + 1] == u'>')) {
            if (!segment.trimmed().isEmpty()) segments.append(segment.trimmed());
            segment.clear();
            continue;
        }
        segment += ch;
    }
    if (!segment.trimmed().isEmpty()) segments.append(segment.trimmed());
    return segments;
}

std::vector<Choice> choicesOf(const PageForm& form, int control, Vocabulary& vocabulary) {
    const FormControl& c = form.controls[control];
    QList<SelectOption> options = c.options;
    // A radio group has no option list of its own, so one is built from every radio of the form
    // that shares the control's name.
    if (c.type == u"radio") {
        options.clear();
        for (const FormControl& radio : form.controls) {
            if (radio.type != u"radio" || radio.name != c.name) continue;
            SelectOption option;
            option.value = radio.value;
            option.text = radio.label.isEmpty() ? radio.followingText : radio.label;
            option.disabled = radio.disabled;
            options.append(option);
        }
    }

    struct Open {
        int depth;
        WordSet words; // the option's own words and its ancestors'
    };
    // The options that can still be ancestors of the next one, with depths strictly rising towards
    // the back.
    std::vector<Open> open;
    std::vector<Choice> choices;
    for (const SelectOption& option : options) {
        // Skipped before the stack is touched, so a prompt or a divider line never becomes a
        // parent.
        if (isPlaceholder(option)) continue;
        int depth = 0;
        // Depth counts characters, not levels: "Business" has 0 and "- Finance" has 2. Only the
        // comparison between options matters.
        while (depth < option.text.size() && isIndent(option.text[depth]))
            ++depth;
        const QStringList segments = pathSegments(option.text.mid(depth));
        if (segments.isEmpty()) continue;
        Choice choice;
        choice.value = option.value;
        choice.text = option.text.trimmed();
        choice.leaf = vocabulary.wordsOfText(segments.last());
        WordSet ancestors;
        auto addWords = [&](const WordSet& words) {
            WordSet merged;
            std::set_union(ancestors.begin(), ancestors.end(), words.begin(), words.end(),
                           std::back_inserter(merged));
            ancestors = std::move(merged);
        };
        for (qsizetype i = 0; i + 1 < segments.size(); ++i)
            addWords(vocabulary.wordsOfText(segments[i]));
        if (!option.group.isEmpty()) addWords(vocabulary.wordsOfText(option.group));
        // Siblings and deeper options are closed first, leaving the nearest shallower one on top.
        // After "Business" and "- Finance", a "- Sales" removes "Finance" and finds "Business",
        // whose entry already holds the words of its own ancestors.
        while (!open.empty() && open.back().depth >= depth)
            open.pop_back();
        if (!open.empty()) addWords(open.back().words);
        choice.hasParent = segments.size() > 1 || !option.group.isEmpty() || !open.empty();
        choice.parentWords = ancestors;
        WordSet own = ancestors;
        {
            WordSet merged;
            std::set_union(own.begin(), own.end(), choice.leaf.begin(), choice.leaf.end(),
                           std::back_inserter(merged));
            own = std::move(merged);
        }
        open.push_back({depth, std::move(own)});
        // A disabled option has been put on the stack all the same: a disabled heading "Business"
        // is not offered, but it still names the parent of the options below it.
        if (!option.disabled) choices.push_back(std::move(choice));
    }
    return choices;
}

// Keeps the split category names and no reference to the vocabulary. The choices it scores must
// use the numbers of the vocabulary given to the constructor.
class Matcher {
  public:
    explicit Matcher(Vocabulary& vocabulary) {
        for (int i = 0; i < Categories::Count; ++i) {
            const QString name = QString::fromLatin1(Categories::name(i));
            // "=>" is looked for before a plain "=", so that the ">" does not end up in the
            // child's name.
            qsizetype split = name.indexOf(u"=>");
            qsizetype width = 2;
            if (split < 0) {
                split = name.indexOf(u'=');
                width = 1;
            }
            Category category;
            category.parent = vocabulary.wordsOfText(split < 0 ? name : name.left(split));
            if (split >= 0) {
                const QString child = name.mid(split + width).trimmed();
                if (child.compare(u"General", Qt::CaseInsensitive) != 0)
                    category.child = vocabulary.wordsOfText(child);
            }
            const QString parentName = (split < 0 ? name : name.left(split)).trimmed();
            category.parentWords = category.parent;
            for (const ParentAlias& alias : ParentAliases) {
                if (parentName != QLatin1StringView(alias.parent)) continue;
                category.aliases.push_back(vocabulary.wordsOfText(alias.alias));
                category.parentWords.insert(category.parentWords.end(),
                                            category.aliases.back().begin(),
                                            category.aliases.back().end());
            }
            // The alias words were appended out of order, and overlaps() needs them sorted.
            std::sort(category.parentWords.begin(), category.parentWords.end());
            parentVocabulary_.insert(parentVocabulary_.end(), category.parentWords.begin(),
                                     category.parentWords.end());
            categories_.push_back(std::move(category));
        }
        std::sort(parentVocabulary_.begin(), parentVocabulary_.end());
        general_ = vocabulary.wordsOfText("General");
        other_ = vocabulary.wordsOfText("Other");
    }

    const Category& category(int index) const { return categories_[index]; }

    // Returns 0 for no match, up to 100. For "Business => Finance", "Finance" under "Business" or
    // its alias "Commerce" gives 100, the single text "Business Finance" 95, a top-level "Finance"
    // 80, and "Finance" under an unrelated parent 0.
    double score(const Category& category, const Choice& choice) const {
        if (category.child.empty()) {
            // A nested option with the parent's own name still gets 50, so it is used only when
            // nothing better is found.
            if (choice.leaf == category.parent) return choice.hasParent ? 50 : 100;
            for (const WordSet& alias : category.aliases)
                if (choice.leaf == alias) return choice.hasParent ? 0 : 90;
            // "General" or "Other" below the right parent stands for the parent's general
            // category.
            if ((choice.leaf == general_ || choice.leaf == other_) &&
                overlaps(choice.parentWords, category.parentWords))
                return 90;
            const double fit = leafFit(category.parent, category.parent, choice.leaf);
            return choice.hasParent ? 0 : 80 * fit;
        }
        const double fit = leafFit(category.child, category.parent, choice.leaf);
        if (fit <= 0) return 0;
        // A top-level "Sports" is the general category, not "Automotive => Sports".
        if (!choice.hasParent && isOtherParent(choice.leaf, category)) return 0;
        // The option's own text names the parent, so its place in the list is not checked.
        if (includes(choice.leaf, category.parent)) return 95 * fit;
        if (!choice.hasParent) return 80 * fit;
        return overlaps(choice.parentWords, category.parentWords) ? 100 * fit : 0;
    }

  private:
    // Categories with the same parent are passed over, so a parent's own name or alias does not
    // count against its children.
    bool isOtherParent(const WordSet& leaf, const Category& own) const {
        for (const Category& other : categories_) {
            if (other.parent == own.parent) continue;
            if (leaf == other.parent) return true;
            for (const WordSet& alias : other.aliases)
                if (leaf == alias) return true;
        }
        return false;
    }

    // How well an option's own words stand for a category's words.
    double leafFit(const WordSet& wanted, const WordSet& parent, const WordSet& leaf) const {
        // Without this, an empty set would count as part of `wanted` and get 0.7 below.
        if (leaf.empty()) return 0;
        if (leaf == wanted) return 1;
        if (includes(leaf, wanted)) {
            WordSet extra;
            std::set_difference(leaf.begin(), leaf.end(), wanted.begin(), wanted.end(),
                                std::back_inserter(extra));
            bool ownParentOnly = true;
            // Words of the category's own parent cost nothing, and one word of another parent
            // rules the option out.
            for (int word : extra) {
                const bool parentWord =
                    std::binary_search(parentVocabulary_.begin(), parentVocabulary_.end(), word);
                const bool own = std::binary_search(parent.begin(), parent.end(), word);
                if (parentWord && !own)
                    return 0; // "Business Services" is not "Computer => Services"
                ownParentOnly = ownParentOnly && own;
            }
            if (ownParentOnly) return 1;
            // Once there is an unknown word, all extra words count: for "Business => Finance",
            // "Business Finance Loans" has two and gets 0.75, while one more gives 0.
            return extra.size() <= 2 ? 0.75 : 0;
        }
        if (includes(wanted, leaf)) return 0.7;
        return 0;
    }

    std::vector<Category> categories_;
    // Words of all parents and their aliases, sorted for binary search, repeats kept.
    WordSet parentVocabulary_;
    WordSet general_;
    WordSet other_;
};

} // namespace

// Categories without a match keep the proposal they came with, and one option may be proposed for
// several categories.
void proposeCategories(const PageForm& form, int control,
                       std::array<CategoryProposal, Categories::Count>& proposals) {
    // The category words are learnt once; each page's options add their words to a copy.
    // Never destroyed: a reader given up on may still be running when the program ends.
    static const auto& prepared = *new std::pair<Vocabulary, Matcher>([] {
        Vocabulary words;
        Matcher matcher(words);
        // Copied only after the matcher has filled `words`, so both halves of the pair agree on
        // the numbers.
        return std::pair{words, matcher};
    }());
    // New words on the page get numbers that no category has. `prepared` itself is only read.
    Vocabulary vocabulary = prepared.first;
    const Matcher& matcher = prepared.second;
    const std::vector<Choice> choices = choicesOf(form, control, vocabulary);
    for (int i = 0; i < Categories::Count; ++i) {
        const Category& category = matcher.category(i);
        double best = 0;
        const Choice* bestChoice = nullptr;
        for (const Choice& choice : choices) {
            const double score = matcher.score(category, choice);
            // On equal scores the option listed first stays.
            if (score > best) {
                best = score;
                bestChoice = &choice;
            }
        }
        // The lowest score above 0 is 50, so a new weight below that would never lead to a
        // proposal.
        if (bestChoice && best >= 50) proposals[i] = {bestChoice->value, bestChoice->text};
    }
}

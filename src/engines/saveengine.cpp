#include "engines/saveengine.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <optional>

#include "engines/enginefile.h"
#include "shell/cp1252.h"
#include "shell/guard.h"
#include "shell/listfile.h"
#include "shell/messages.h"
#include "shell/tmain.h"

namespace {

// One save: the name to save under and the catalogue it extends. Never shown.
class Tenginesave {
  public:
    explicit Tenginesave(QString baseDir) : baseDir_(std::move(baseDir)) {}

    QByteArray name;            // the name to save under
    QList<QByteArray> profiles; // working list: the catalogue, read, extended, written back

    // Enters the name in the catalogue and writes `engine` under it; the failure's message.
    [[nodiscard]] std::optional<QString> OKClick(const EngineDefinition& engine);

    // Exact comparison: letter case and blanks count.
    bool isInList(const QByteArray& candidate) const { return profiles.contains(candidate); }

  private:
    QString baseDir_;
};

std::optional<QString> Tenginesave::OKClick(const EngineDefinition& engine) {
    const QString catalogue = cataloguePath(baseDir_);
    // A directory in the catalogue's place is no catalogue; the write below reports it.
    if (QFileInfo(catalogue).isFile()) {
        std::optional<QList<QByteArray>> entries = readListFile(catalogue);
        // Writing on without the entries would throw away every other engine's name.
        if (!entries)
            return QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(catalogue);
        profiles = std::move(*entries);
    }
    if (!name.isEmpty() && !isInList(name)) profiles.append(name);

    // Only the data directory itself: a missing base directory makes the writes fail.
    QDir(baseDir_).mkdir(QStringLiteral("data"));

    if (std::optional<QString> failure = writeListFile(catalogue, profiles)) return failure;
    return writeEngineDefinition(definitionPath(baseDir_, name), engine);
}

} // namespace

void saveEngine(Tmain& window) {
    QString badBox;
    const std::optional<EngineDefinition> engine = window.readEditor(&badBox);
    if (!engine)
        throw UserError(QStringLiteral("The box \"%1\" holds a character that cannot be "
                                       "saved in an engine file.")
                            .arg(badBox));
    if (!isValidEngineName(engine->name)) throw UserError(invalidEngineNameMessage(engine->name));

    Tenginesave save(window.baseDir());
    save.name = engine->name;
    if (std::optional<QString> failure = save.OKClick(*engine)) throw UserError(*failure);

    if (!window.quietSave())
        Messages::show(&window, fromCp1252(engine->name) + QStringLiteral(" Saved"));
    window.setQuietSave(false);
}

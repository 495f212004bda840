#pragma once
// The folder engbldr-cli works in, by the window's rule: the current folder unless
// --workspace names another; and an engine of it read by name.

#include <QByteArray>
#include <QString>
#include <optional>

#include "engines/enginefile.h"

namespace Cli {

// The workspace's absolute path, or why it cannot be read.
struct Workspace {
    QString baseDir;
    QString error;
};
Workspace openWorkspace(const QString& given);

// An engine read by name: its definition, or why there is none. `missing`: no file holds
// the name (or the name cannot be a file's), which is bad usage rather than a broken engine.
struct NamedEngine {
    std::optional<EngineDefinition> engine;
    QString error;
    bool missing = false;
};
NamedEngine readNamedEngine(const QString& baseDir, const QByteArray& name);

} // namespace Cli

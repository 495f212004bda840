#pragma once
// Save Engine: a definition written to its file, its name entered in the catalogue.

#include <QString>
#include <optional>

struct EngineDefinition;

// Enters the definition's name in the catalogue below `baseDir` (once, as typed) and
// writes the definition file. The message to show when the save cannot be done.
[[nodiscard]] std::optional<QString> saveEngine(const QString& baseDir,
                                                const EngineDefinition& engine);

#pragma once
// Save Engine: a definition written to its file, its name entered in the catalogue.

#include <QString>
#include <optional>

struct EngineDefinition;

// Writes the definition file below `baseDir`, then enters the definition's name in the
// catalogue (once, as typed). The message to show when the save cannot be done.
[[nodiscard]] std::optional<QString> saveEngine(const QString& baseDir,
                                                const EngineDefinition& engine);

#pragma once
// Texts that several parts of the editor show and check.

#include <QString>

namespace EditorTexts {

// The engine label when no engine is loaded.
inline const QString NoEngine = QStringLiteral("None Loaded");
// The site box's text before a site is picked.
inline const QString SiteBoxPrompt = QStringLiteral("Select a site to test with");

} // namespace EditorTexts

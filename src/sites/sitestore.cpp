#include "sites/sitestore.h"

#include <QDir>
#include <QFileInfo>

#include "files/listfile.h"
#include "files/profilefile.h"

QString sitesDirectory(const QString& baseDir) {
    return baseDir + QDir::separator() + "sites";
}

QString profileListPath(const QString& baseDir) {
    return sitesDirectory(baseDir) + QDir::separator() + "tnxplist.tnx";
}

QString profilesPath(const QString& baseDir) {
    return sitesDirectory(baseDir) + QDir::separator() + "tnxprofiles.tnx";
}

QString siteMapPath(const QString& baseDir) {
    return sitesDirectory(baseDir) + QDir::separator() + "tnxurlsrev.tnx";
}

ProfileList readProfileList(const QString& baseDir) {
    const QString path = profileListPath(baseDir);
    std::optional<ListLines> names = readListFileLines(path);
    if (names) return {std::move(*names), {}};
    if (!QFileInfo::exists(path)) return {};
    return {{}, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path)};
}

QByteArray placeholderEmail() {
    return QByteArray(ENGBLDR_PLACEHOLDER_EMAIL);
}

QByteArray profileForSite(const QString& baseDir, const QByteArray& siteText) {
    const QString path = siteMapPath(baseDir);
    if (!QFileInfo::exists(path)) return {};
    // The site text is itself the section name, and a missing entry gives the same empty text as a
    // missing map.
    return ProfileFile(path).read(siteText, "profile", QByteArray());
}

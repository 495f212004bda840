#pragma once
// The companion program's site store, read only: profile list, profiles and address map.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "files/listfile.h"

QString sitesDirectory(const QString& baseDir);
QString profileListPath(const QString& baseDir); // sites/tnxplist.tnx
QString profilesPath(const QString& baseDir);    // sites/tnxprofiles.tnx
QString siteMapPath(const QString& baseDir);     // sites/tnxurlsrev.tnx

// The names of the stored site profiles in file order; none without a list. A list that is
// there but cannot be read sets `error` ("Cannot open file PATH").
struct ProfileList {
    ListLines names; // as the window shows them
    QString error;
};
ProfileList readProfileList(const QString& baseDir);

// The e-mail address a loaded profile gets when it names none (a build setting).
QByteArray placeholderEmail();

// The profile that the address map names for a site box text, or empty text.
QByteArray profileForSite(const QString& baseDir, const QByteArray& siteText);

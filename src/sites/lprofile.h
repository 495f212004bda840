#pragma once
// The site profile loader: fills the test-site record from the site store.

#include <QString>

#include "sites/testsite.h"

class Tsiteload {
  public:
    explicit Tsiteload(QString baseDir) : baseDir_(std::move(baseDir)) {}

    // Overwrites every field of the record from the profile's section, with the
    // store's defaults for whatever is missing. Reads the profiles file once; never fails.
    void loadProfile(const QByteArray& profileName, Tform1& record) const;

    // When the address map names a profile for the site box text, loads that profile;
    // otherwise leaves the record as it is.
    void resolvePickedSite(const QByteArray& siteText, Tform1& record) const;

  private:
    QString baseDir_;
};

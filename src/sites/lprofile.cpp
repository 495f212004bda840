/*
 * Turns a site box text into a filled test-site record. The address map gives resolvePickedSite a
 * profile name, and loadProfile then copies that profile's section into the record key by key. The
 * only state is the base directory.
 */
#include "sites/lprofile.h"

#include "files/profilefile.h"
#include "sites/sitestore.h"

namespace {
// The description field holds at most this many characters.
constexpr qsizetype DescLimit = 256;
} // namespace

void Tsiteload::loadProfile(const QByteArray& profileName, Tform1& record) const {
    // One handle: the profiles file is read once however many keys are wanted.
    const ProfileFile profiles(profilesPath(baseDir_));
    auto value = [&](const QByteArray& key, const QByteArray& fallback = QByteArray()) {
        return profiles.read(profileName, key, fallback);
    };
    const QByteArray none("None Entered");
    const QByteArray noPhone("000-000-0000");

    record.url1 = value("FORWARD");
    record.url2 = value("URL");
    // Both parts fall back to empty text, so url is empty when the profile has neither.
    record.url = record.url1 + record.url2;
    record.title = value("TITLE", none);
    const QByteArray desc = value("DESC", none);
    record.category = value("CATEGORY", "Miscellaneous");
    // Stored keys count from 1 and the array from 0, so keys[0] comes from KEY1 and keys[17] from
    // KEY18.
    for (int i = 0; i < int(record.keys.size()); ++i)
        record.keys[i] = value("KEY" + QByteArray::number(i + 1));
    record.name = value("NAME");
    record.company = value("COMPANY", none);
    record.city = value("CITY", none);
    record.country = value("COUNTRY", none);
    record.email = value("EMAIL", placeholderEmail());
    record.address = value("ADDRESS", none);
    record.state = value("STATE", "NA");
    record.zip = value("ZIP", "00000");
    record.phone = value("PHONE", noPhone);
    record.fax = value("FAX", noPhone);
    // Replaces the whole list with one entry. The cut counts bytes: a 300-byte description keeps
    // its first 256.
    record.desc = {desc.left(DescLimit)};
}

void Tsiteload::resolvePickedSite(const QByteArray& siteText, Tform1& record) const {
    const QByteArray profile = profileForSite(baseDir_, siteText);
    if (!profile.isEmpty()) loadProfile(profile, record);
}

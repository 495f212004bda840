#include "sites/lprofile.h"
#include "sites/sitestore.h"
#include "sites/testsite.h"

#include <QDir>
#include <QFileInfo>

#include "tempfiles.h"

namespace {

// A workspace with a sites directory, as the companion program leaves it.
class SiteStoreTest : public TempDirTest {
  protected:
    // A failed assertion in SetUp keeps the test body from running, so no test works on a
    // workspace without the directory.
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkdir("sites")); }

    QString base() const { return dir.path(); }
    // Takes bytes rather than a QString, so each test decides the exact encoding and line ends in
    // the file.
    void writeProfiles(const QByteArray& text) { writeBytes(profilesPath(base()), text); }
    void writeMap(const QByteArray& text) { writeBytes(siteMapPath(base()), text); }

    // Starts from a fresh record at each call, so the result depends on the store alone. A test
    // about what a previous load leaves behind has to keep its own record instead.
    Tform1 load(const QByteArray& name) const {
        Tform1 record;
        Tsiteload(base()).loadProfile(name, record);
        return record;
    }
};

// What a load gives when the profile has none of its keys.
Tform1 defaultRecord() {
    Tform1 r;
    r.url1 = r.url2 = r.url = "";
    r.title = "None Entered";
    r.desc = {"None Entered"};
    r.category = "Miscellaneous";
    r.keys.fill("");
    r.name = "";
    r.company = r.city = r.country = r.address = "None Entered";
    r.email = placeholderEmail();
    r.state = "NA";
    r.zip = "00000";
    r.phone = r.fax = "000-000-0000";
    return r;
}

// FORWARD and URL are separate keys here, but the record holds them both apart and joined. KEY1
// stands beside KEY10 to KEY18, so a match on only the start of a key would give wrong values. Any
// change here needs the same change in fullRecord().
const QByteArray FullProfile = "[Shop Site]\r\n"
                               "FORWARD=http://\r\n"
                               "URL=www.shop.example/\r\n"
                               "TITLE=The Shop\r\n"
                               "DESC=Things to buy\r\n"
                               "CATEGORY=Consumer => Goods\r\n"
                               "KEY1=k1\r\nKEY2=k2\r\nKEY3=k3\r\nKEY4=k4\r\nKEY5=k5\r\nKEY6=k6\r\n"
                               "KEY7=k7\r\nKEY8=k8\r\nKEY9=k9\r\nKEY10=k10\r\nKEY11=k11\r\n"
                               "KEY12=k12\r\nKEY13=k13\r\nKEY14=k14\r\nKEY15=k15\r\nKEY16=k16\r\n"
                               "KEY17=k17\r\nKEY18=k18\r\n"
                               "NAME=Ann Owner\r\nCOMPANY=Shop Ltd\r\nCITY=Town\r\n"
                               "COUNTRY=Land\r\nEMAIL=ann@shop.example\r\nADDRESS=1 Road\r\n"
                               "STATE=ST\r\nZIP=12345\r\nPHONE=555-1\r\nFAX=555-2\r\n"
                               "OTHER=not read\r\n";

Tform1 fullRecord() {
    Tform1 r;
    r.url1 = "http://";
    r.url2 = "www.shop.example/";
    r.url = "http://www.shop.example/";
    r.title = "The Shop";
    r.desc = {"Things to buy"};
    r.category = "Consumer => Goods";
    // The array counts from 0 and the keys in the file from 1: keys[0] is "k1" and keys[17] is
    // "k18".
    for (int i = 0; i < 18; ++i)
        r.keys[i] = "k" + QByteArray::number(i + 1);
    r.name = "Ann Owner";
    r.company = "Shop Ltd";
    r.city = "Town";
    r.country = "Land";
    r.email = "ann@shop.example";
    r.address = "1 Road";
    r.state = "ST";
    r.zip = "12345";
    r.phone = "555-1";
    r.fax = "555-2";
    return r;
}

// These starting values differ from the defaults of a load: url is "url" here but empty after
// loading a missing profile. That lets other tests tell an untouched record from a loaded one. The
// space at the end of the category is part of the value.
TEST(TestSiteRecord, StartsWithItsOwnFieldNames) {
    const Tform1 r;
    EXPECT_EQ(r.url1, "url1");
    EXPECT_EQ(r.url, "url");
    EXPECT_EQ(r.desc, QList<QByteArray>{"desc"});
    EXPECT_EQ(r.category, "SELECT A CATEGORY ");
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(r.keys[i], "key" + QByteArray::number(i + 1));
    EXPECT_EQ(r.email, "email");
    EXPECT_EQ(r.fax, "fax");
}

TEST_F(SiteStoreTest, PathsLieInTheSitesDirectory) {
    // The base carries no separator at its end, so the path functions must add one themselves.
    const QString sites = base() + QDir::separator() + "sites" + QDir::separator();
    EXPECT_EQ(sitesDirectory(base()), base() + QDir::separator() + "sites");
    EXPECT_EQ(profileListPath(base()), sites + "tnxplist.tnx");
    EXPECT_EQ(profilesPath(base()), sites + "tnxprofiles.tnx");
    EXPECT_EQ(siteMapPath(base()), sites + "tnxurlsrev.tnx");
}

TEST_F(SiteStoreTest, LoadsEveryFieldOfAProfile) {
    // The neighbouring sections hold wrong values for keys the profile also has. They would show
    // up if reading began before the section or ran on past its end.
    writeProfiles("[Other]\r\nTITLE=wrong\r\n" + FullProfile + "[Later]\r\nNAME=wrong\r\n");
    EXPECT_EQ(load("Shop Site"), fullRecord());
    // Section names match without regard to case.
    EXPECT_EQ(load("shop SITE"), fullRecord());
}

TEST_F(SiteStoreTest, MissingProfileGivesTheDefaults) {
    EXPECT_EQ(load("Shop Site"), defaultRecord()); // no profiles file
    // Looking for a profile must not create the file it failed to find.
    EXPECT_FALSE(QFileInfo::exists(profilesPath(base())));
    writeProfiles(FullProfile);
    EXPECT_EQ(load("Shop"), defaultRecord()); // a prefix names no section
    EXPECT_EQ(load(""), defaultRecord());
}

// A default replaces only a key that is absent. TITLE is present without a value and stays empty,
// while COMPANY is not in the section and becomes "None Entered".
TEST_F(SiteStoreTest, PresentEmptyKeysStayEmpty) {
    writeProfiles("[S]\r\nTITLE=\r\nDESC=\r\nCATEGORY=\r\nEMAIL=\r\nSTATE=\r\n");
    const Tform1 r = load("S");
    EXPECT_EQ(r.title, "");
    // The description is a list of one empty line, not an empty list.
    EXPECT_EQ(r.desc, QList<QByteArray>{""});
    EXPECT_EQ(r.category, "");
    EXPECT_EQ(r.email, "");
    EXPECT_EQ(r.state, "");
    EXPECT_EQ(r.company, "None Entered");
}

// The lines placed under the section, and the address the load must make from them.
struct AddressCase {
    QByteArray keys;
    QByteArray url;
};

class SiteAddress : public SiteStoreTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SiteAddress, JoinsForwardAndUrl) {
    writeProfiles("[S]\r\n" + GetParam().keys);
    EXPECT_EQ(load("S").url, GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SiteAddress,
    ::testing::Values(AddressCase{"FORWARD=https://\r\nURL=a.example\r\n", "https://a.example"},
                      AddressCase{"FORWARD=https://\r\n", "https://"},
                      AddressCase{"URL=a.example\r\n", "a.example"}, AddressCase{"", ""}));

TEST_F(SiteStoreTest, DescriptionIsOneLineOfAtMost256Characters) {
    QByteArray longDesc;
    // Thirty rounds of ten digits make 300 characters, so the cut drops the last 44 and the kept
    // text ends in "5". The section with exactly 256 characters checks that nothing is lost at the
    // limit itself.
    for (int i = 0; i < 30; ++i)
        longDesc += "0123456789";
    writeProfiles("[Long]\r\nDESC=" + longDesc + "\r\n[Exact]\r\nDESC=" + longDesc.left(256) +
                  "\r\n[Short]\r\nDESC=short one\r\n");
    EXPECT_EQ(load("Long").desc, QList<QByteArray>{longDesc.left(256)});
    EXPECT_EQ(load("Exact").desc, QList<QByteArray>{longDesc.left(256)});
    EXPECT_EQ(load("Short").desc, QList<QByteArray>{"short one"});
}

TEST_F(SiteStoreTest, LongValuesAreReadWhole) {
    // Far longer than the 256 characters a description may have, which shows that the limit does
    // not apply to the title.
    const QByteArray title(1500, 't');
    writeProfiles("[S]\r\nTITLE=" + title + "\r\n");
    EXPECT_EQ(load("S").title, title);
}

TEST_F(SiteStoreTest, SecondLoadKeepsNothingOfTheFirst) {
    writeProfiles(FullProfile + "[Bare]\r\nKEY2=only\r\n");
    Tform1 record;
    Tsiteload loader(base());
    loader.loadProfile("Shop Site", record);
    // The same record and loader are used again on purpose. A field that the second load failed to
    // reset would still hold a value such as "The Shop".
    loader.loadProfile("Bare", record);
    Tform1 expected = defaultRecord();
    expected.keys[1] = "only";
    EXPECT_EQ(record, expected);
}

TEST_F(SiteStoreTest, LoadingNeverChangesTheStore) {
    writeProfiles(FullProfile);
    writeMap("[http://www.shop.example/]\r\nprofile=Shop Site\r\n");
    Tform1 record;
    // Runs a load that finds its profile, one that does not, and one that goes through the map,
    // since each could write in its own way.
    Tsiteload loader(base());
    loader.loadProfile("Shop Site", record);
    loader.loadProfile("Missing", record);
    loader.resolvePickedSite("http://www.shop.example/", record);
    EXPECT_EQ(readBytes(profilesPath(base())), FullProfile);
    EXPECT_EQ(readBytes(siteMapPath(base())),
              "[http://www.shop.example/]\r\nprofile=Shop Site\r\n");
    // The count shows that no further file, such as a profile list, was created.
    EXPECT_EQ(QDir(sitesDirectory(base())).entryList(QDir::Files).size(), 2);
}

TEST_F(SiteStoreTest, ProfileListReadsLinesOrNothing) {
    EXPECT_TRUE(readProfileList(base()).names.isEmpty());
    EXPECT_EQ(readProfileList(base()).error, "");
    writeBytes(profileListPath(base()), "Shop Site\r\n\r\nCaf\xE9 \x80\nBlog");
    EXPECT_EQ(readProfileList(base()).names.toStringList(),
              (QStringList{"Shop Site", "", QString::fromUtf8("Caf\u00E9 \u20AC"), "Blog"}));
    EXPECT_EQ(readProfileList(base()).error, "");
}

TEST_F(SiteStoreTest, ProfileListThatCannotBeReadSaysSo) {
    // A directory stops root as well as anyone.
    ASSERT_TRUE(QDir().mkpath(profileListPath(base())));
    const ProfileList list = readProfileList(base());
    EXPECT_TRUE(list.names.isEmpty());
    // The message ends without a full stop, because the error box adds one when it shows the text.
    EXPECT_EQ(list.error, "Cannot open file " + QDir::toNativeSeparators(profileListPath(base())));
}

// One address leads to a profile in FullProfile, one has a section without the "profile" key, and
// one names a profile that FullProfile does not hold.
const QByteArray MapText = "[http://www.shop.example/]\r\n"
                           "profile=Shop Site\r\n"
                           "[http://blank.example/]\r\n"
                           "other=x\r\n"
                           "[http://ghost.example/]\r\n"
                           "profile=Ghost\r\n";

TEST_F(SiteStoreTest, MapLookUp) {
    EXPECT_EQ(profileForSite(base(), "http://www.shop.example/"), ""); // no map file
    writeMap(MapText);
    EXPECT_EQ(profileForSite(base(), "http://www.shop.example/"), "Shop Site");
    EXPECT_EQ(profileForSite(base(), "HTTP://WWW.SHOP.EXAMPLE/"), "Shop Site");
    EXPECT_EQ(profileForSite(base(), "http://blank.example/"), "");
    // The map leads only from address to profile, so a profile name is not found in it. No file,
    // no section and no key all give the same empty result.
    EXPECT_EQ(profileForSite(base(), "Shop Site"), "");
}

TEST_F(SiteStoreTest, ResolvingLoadsTheProfileTheMapNames) {
    writeProfiles(FullProfile);
    writeMap(MapText);
    Tsiteload loader(base());
    Tform1 record;
    // An address names no section in the profiles file, so the direct load gives defaults. The
    // full record seen afterwards can then only come from the map.
    loader.loadProfile("http://www.shop.example/", record);
    EXPECT_EQ(record, defaultRecord());
    loader.resolvePickedSite("http://www.shop.example/", record);
    EXPECT_EQ(record, fullRecord());
}

TEST_F(SiteStoreTest, ResolvingWithoutMapEntryLeavesRecordAsItIs) {
    writeProfiles(FullProfile);
    Tsiteload loader(base());
    Tform1 record;
    loader.loadProfile("Shop Site", record);
    // A value that no load from this store could give. If resolving quietly loaded the profile
    // again, the title would return to "The Shop" and the comparison would fail.
    record.title = "placeholder from an earlier test";
    const Tform1 before = record;
    loader.resolvePickedSite("Shop Site", record); // no map file
    EXPECT_EQ(record, before);
    writeMap(MapText);
    loader.resolvePickedSite("Shop Site", record);             // no section
    loader.resolvePickedSite("http://blank.example/", record); // no "profile" key
    EXPECT_EQ(record, before);
}

TEST_F(SiteStoreTest, MapNamingAMissingProfileGivesTheDefaults) {
    writeProfiles(FullProfile);
    writeMap(MapText);
    Tsiteload loader(base());
    Tform1 record;
    loader.loadProfile("Shop Site", record);
    // The map does have an entry here, so a load takes place, and the filled record is replaced by
    // defaults because "Ghost" has no section.
    loader.resolvePickedSite("http://ghost.example/", record);
    EXPECT_EQ(record, defaultRecord());
}

} // namespace

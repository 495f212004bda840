#pragma once
// The test-site record: the one site whose data a test submits.

#include <QByteArray>
#include <QList>
#include <array>

// Each field starts with its own name as its text, as the companion program's form does.
struct Tform1 {
    QByteArray url1 = "url1"; // leading part of the address (scheme)
    QByteArray url2 = "url2"; // the rest of the address
    QByteArray url = "url";   // url1 followed by url2
    QByteArray title = "title";
    QList<QByteArray> desc{"desc"}; // one line after a load
    QByteArray category = "SELECT A CATEGORY ";
    std::array<QByteArray, 18> keys = initialKeys(); // key1 to key18
    QByteArray name = "name";
    QByteArray company = "company";
    QByteArray city = "city";
    QByteArray country = "country";
    QByteArray email = "email";
    QByteArray address = "address";
    QByteArray state = "state";
    QByteArray zip = "zip";
    QByteArray phone = "phone";
    QByteArray fax = "fax";

    bool operator==(const Tform1&) const = default;

  private:
    static std::array<QByteArray, 18> initialKeys();
};

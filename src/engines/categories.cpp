/*
 * Maps a category's index to its text, its editor box and its storage key, and a text back to its
 * index. An index is a position in one constant table that the lookups share. Definition files
 * store translations under that position, so the order of the rows is part of the file format: a
 * row put in the middle would attach stored translations to the wrong categories. name() and
 * boxName() check the index they are given, indexOf() searches from the top, and keyText() does
 * not consult the table.
 */
#include "engines/categories.h"

#include <array>

namespace Categories {
namespace {

// Both pointers refer to string literals, which live as long as the program, so a row owns
// nothing. It holds no index either: that comes from its place in the table. std::array accepts
// fewer rows than Count and fills the rest with null pointers, while one row too many does not
// compile, so Count has to change together with the rows.
struct Entry {
    // indexOf() compares this text byte for byte, so a single corrected letter makes the old
    // spelling unknown.
    const char* name;
    // Stored for each row because it cannot be computed from the index: index 6 has Edit23, index
    // 7 has Edit17 and index 8 has Edit24. Likewise index 123 has Edit157 between Edit138 and
    // Edit139.
    const char* box;
};

// Sites name their category with these texts, so they stay exactly as written,
// the spelling of index 123 and the single "=" of index 117 included.
constexpr std::array<Entry, Count> table{{
    {"Arts & Entertainment => General", "Edit9"},
    {"Arts & Entertainment => Books", "Edit18"},
    {"Arts & Entertainment => Dance", "Edit19"},
    {"Arts & Entertainment => Events", "Edit20"},
    {"Arts & Entertainment => Fashion", "Edit21"},
    {"Arts & Entertainment => Games", "Edit22"},
    {"Arts & Entertainment => Magazines", "Edit23"},
    {"Arts & Entertainment => Movies", "Edit17"},
    {"Arts & Entertainment => Music", "Edit24"},
    {"Arts & Entertainment => Restaurants", "Edit25"},
    {"Arts & Entertainment => Television", "Edit26"},
    {"Automotive => General", "Edit27"},
    {"Automotive => Audio", "Edit28"},
    {"Automotive => Insurance", "Edit29"},
    {"Automotive => Rental", "Edit30"},
    {"Automotive => Clubs", "Edit31"},
    {"Automotive => Maintenance", "Edit32"},
    {"Automotive => Sports", "Edit33"},
    {"Business => General", "Edit34"},
    {"Business => Accounting", "Edit35"},
    {"Business => Banking", "Edit36"},
    {"Business => Consultants", "Edit37"},
    {"Business => Economics", "Edit38"},
    {"Business => Employment", "Edit39"},
    {"Business => Finance", "Edit40"},
    {"Business => Insurance", "Edit41"},
    {"Business => Law", "Edit42"},
    {"Business => Mail Order", "Edit43"},
    {"Business => Supplies", "Edit44"},
    {"Communications => General", "Edit45"},
    {"Communications => Advertising", "Edit46"},
    {"Communications => Consultants", "Edit47"},
    {"Communications => Media", "Edit48"},
    {"Communications => Public Relations", "Edit49"},
    {"Communications => Publishers", "Edit50"},
    {"Communications => Telecommunications", "Edit51"},
    {"Computer => Consultants", "Edit52"},
    {"Computer => Hardware", "Edit53"},
    {"Computer => Internet", "Edit54"},
    {"Computer => Multimedia", "Edit55"},
    {"Computer => Services", "Edit56"},
    {"Computer => Software", "Edit57"},
    {"Computer => Supplies", "Edit58"},
    {"Computer => Training", "Edit59"},
    {"Computer => Web Hosting", "Edit60"},
    {"Computer => Web Design", "Edit61"},
    {"Consumer => General", "Edit62"},
    {"Consumer => Antiques", "Edit63"},
    {"Consumer => Appliances", "Edit64"},
    {"Consumer => Art", "Edit65"},
    {"Consumer => Children", "Edit66"},
    {"Consumer => Clothing", "Edit67"},
    {"Consumer => Electronics", "Edit68"},
    {"Consumer => Flowers and Gardening", "Edit69"},
    {"Consumer => Food and Beverage", "Edit70"},
    {"Consumer => Furniture", "Edit71"},
    {"Consumer => Goods", "Edit72"},
    {"Consumer => Health Care", "Edit73"},
    {"Consumer => Household", "Edit74"},
    {"Consumer => Insurance", "Edit75"},
    {"Consumer => Mail Order", "Edit76"},
    {"Consumer => Music", "Edit77"},
    {"Consumer => Services", "Edit78"},
    {"Education => General", "Edit79"},
    {"Education => Adult", "Edit80"},
    {"Education => College", "Edit81"},
    {"Education => Consultants", "Edit82"},
    {"Education => Distance", "Edit83"},
    {"Education => Preschool", "Edit84"},
    {"Education => Supplies", "Edit85"},
    {"Education => Vocational", "Edit86"},
    {"Government => General", "Edit87"},
    {"Manufacturing => General", "Edit88"},
    {"Manufacturing => Agriculture", "Edit89"},
    {"Manufacturing => Chemical", "Edit90"},
    {"Manufacturing => Construction", "Edit91"},
    {"Manufacturing => Electronic", "Edit92"},
    {"Manufacturing => Food", "Edit93"},
    {"Manufacturing => Furniture", "Edit94"},
    {"Manufacturing => Instruments", "Edit95"},
    {"Manufacturing => Machinery", "Edit96"},
    {"Manufacturing => Metals", "Edit97"},
    {"Manufacturing => Mining", "Edit98"},
    {"Manufacturing => Oil and Gas", "Edit99"},
    {"Manufacturing => Paper", "Edit100"},
    {"Manufacturing => Pharmaceutical", "Edit101"},
    {"Manufacturing => Printing", "Edit102"},
    {"Manufacturing => Textile", "Edit103"},
    {"Medical => General", "Edit104"},
    {"Medical => Clinics", "Edit105"},
    {"Medical => Dental", "Edit106"},
    {"Medical => Hospitals", "Edit107"},
    {"Medical => Insurance", "Edit108"},
    {"Medical => Laboratories", "Edit109"},
    {"Medical => Nursing", "Edit110"},
    {"Medical => Research", "Edit111"},
    {"Medical => Supplies", "Edit112"},
    {"Medical => Veterinary", "Edit113"},
    {"Military => General", "Edit114"},
    {"Miscellaneous", "Edit115"},
    {"Personal", "Edit116"},
    {"Real Estate => General", "Edit117"},
    {"Real Estate => Agents", "Edit118"},
    {"Real Estate => Architecture", "Edit119"},
    {"Real Estate => Brokers", "Edit120"},
    {"Real Estate => Commercial", "Edit121"},
    {"Real Estate => Construction", "Edit122"},
    {"Real Estate => Maintenance and Repair", "Edit123"},
    {"Real Estate => Mortgages", "Edit124"},
    {"Real Estate => Rentals", "Edit125"},
    {"Real Estate => Residential", "Edit126"},
    {"Technology => General", "Edit127"},
    {"Technology => Consultants", "Edit128"},
    {"Technology => Engineering", "Edit129"},
    {"Technology => Research", "Edit130"},
    {"Technology => Science", "Edit131"},
    {"Technology => Services", "Edit132"},
    {"Transportation = General", "Edit133"},
    {"Transportation => Airline", "Edit134"},
    {"Transportation => Airplanes (Small)", "Edit135"},
    {"Transportation => Automobile", "Edit136"},
    {"Transportation => Boats", "Edit137"},
    {"Transportation => Bus", "Edit138"},
    {"Transportation => Helecopter", "Edit157"},
    {"Transportation => Insurance", "Edit139"},
    {"Transportation => Motorcycles", "Edit140"},
    {"Transportation => Services", "Edit141"},
    {"Transportation => Shipping", "Edit142"},
    {"Transportation => Supplies", "Edit143"},
    {"Transportation => Trains", "Edit144"},
    {"Transportation => Trucks", "Edit145"},
    {"Travel => General", "Edit146"},
    {"Travel => Airlines", "Edit147"},
    {"Travel => Associations", "Edit148"},
    {"Travel => Car Rentals", "Edit158"},
    {"Travel => Cruises and Excursions", "Edit149"},
    {"Travel => Hotels", "Edit150"},
    {"Travel => Publications", "Edit151"},
    {"Travel => Agents", "Edit152"},
    {"Sports => General", "Edit153"},
    {"Sports => Clubs", "Edit154"},
    {"Sports => Teams", "Edit155"},
    {"Sports => Collecting", "Edit156"},
}};

} // namespace

// at() checks the range and throws std::out_of_range for 143. A negative index throws too, since
// it turns into a huge unsigned number. The result is a copy of the text, which the caller may
// change freely.
QByteArray name(int index) {
    return QByteArray(table.at(index).name);
}

// Range-checked in the same way as name(). The pointer leads to a literal, so it stays valid for
// the whole run and must not be freed.
const char* boxName(int index) {
    return table.at(index).box;
}

// The 0 for an unknown text is also the index of "Arts & Entertainment => General", so the result
// alone does not tell the two apart. A caller that needs to know compares the text with name(0).
int indexOf(const QByteArray& text) {
    for (int i = 0; i < Count; ++i) {
        // Letter case and blanks count: "Transportation = General" gives 117, but "Transportation
        // => General" matches no row and gives 0.
        if (text == table[i].name) return i;
    }
    return 0;
}

// Has no range check, so 143 would give "143", a key outside the table; callers keep the index
// below Count. Reading and writing a definition both take their keys from here, which keeps the
// two in step.
QByteArray keyText(int index) {
    return QByteArray::number(index);
}

} // namespace Categories

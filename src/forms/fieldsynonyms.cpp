#include "forms/fieldsynonyms.h"

#include <array>

namespace {

// Sources of the names, by the directory scripts whose add pages use them:
//   phpLD-style scripts: URL, TITLE, DESCRIPTION, META_KEYWORDS, META_DESCRIPTION,
//     OWNER_NAME, OWNER_EMAIL, CATEGORY_ID, RECPR_URL, RECPR_TEXT, AGREERULES, LINK_TYPE
//   Open Link Directory: title, url, description, email, name, cat_id, reciprocal_url,
//     linktype
//   eZ publish links: title, url, keywords, description, linkgroup
//   Gossamer-style CGI directories: Title, URL, Description, Contact_Name, Contact_Email
//   LinkMan-style exchange scripts: name, email, title, url, recurl, description
//   Link exchange and bid scripts: site_url, site_title, site_description, link_url,
//     link_title, link_desc, webmaster_name, webmaster_email, cat_id
//   Business listing directories: company_name, business_name, address, address1, city,
//     state, province, zip, zipcode, postal_code, country, phone, telephone, fax
//   Current sites and frameworks: website, homepage, site_name, tags, category_id,
//     labels, placeholders and aria-labels in plain words

constexpr FieldPhrase UrlPhrases[] = {
    {"url", 100},
    {"uri", 90},
    {"link url", 100},
    {"site url", 100},
    {"website url", 100},
    {"web site url", 100},
    {"siteurl", 100},
    {"linkurl", 100},
    {"website", 95},
    {"web site", 95},
    {"homepage", 90},
    {"home page", 90},
    {"web address", 95},
    {"website address", 95},
    {"site address", 95},
    {"link", 70},
    {"site", 60},
    {"domain", 70},
    {"www", 70},
    {"http", 60},
    {"your site", 80},
    {"address of your site", 95},
    {"web page", 85},
    {"webpage", 85},
    {"page url", 90},
    {"site link", 90},
    // Misspellings real pages ship, and the other European languages' words
    {"webadress", 95},
    {"webaddress", 95},
    {"webadres", 95},
    {"web adres", 95},
    {"website adres", 95},
    {"webseite", 95},
    {"internetadresse", 95},
    {"internetseite", 90},
    {"site web", 95},
    {"adresse du site", 95},
    {"sitio web", 95},
    {"sito web", 95},
    {"indirizzo web", 95},
    {"endereço do site", 95},
    {"url do site", 100},
    {"dominio", 85},
    {"domínio", 85},
};
constexpr const char* UrlNever[] = {
    "recpr",  "reciprocal",  "recip",   "recurl",   "backlink", "back",  "linkback",
    "return", "banner",      "image",   "img",      "logo",     "icon",  "email",
    "mail",   "rss",         "feed",    "facebook", "twitter",  "name",  "title",
    "desc",   "description", "keyword", "keywords", "category", "owner", "contact",
    "type",   "text",        "anchor",  "partner",  "exchange", "our",   "ip",
};

constexpr FieldPhrase TitlePhrases[] = {
    {"title", 100},
    {"site title", 100},
    {"link title", 100},
    {"website title", 100},
    {"sitetitle", 100},
    {"linktitle", 100},
    {"site name", 95},
    {"sitename", 95},
    {"website name", 95},
    {"web site name", 95},
    {"name of site", 90},
    {"link name", 85},
    {"anchor", 70},
    {"anchor text", 75},
    {"page title", 85},
    {"listing title", 95},
    {"listing name", 90},
    {"name of your site", 90},
    {"name of your website", 90},
    {"product name", 95},
    {"app name", 95},
    {"tool name", 95},
    {"startup name", 95},
    {"project name", 90},
    {"service name", 85},
    // French, German, Spanish and Italian directory scripts
    {"titre", 100},
    {"titel", 100},
    {"titulo", 100},
    {"titolo", 100},
    {"nom du site", 95},
    {"seitenname", 95},
    {"nombre del sitio", 95},
    {"nome do site", 95},
    {"nome do website", 95},
    {"nome do seu website", 95},
    {"nome del sito", 95},
    {"naam van de site", 95},
    {"sitenaam", 95},
    {"websitenaam", 95},
    {"título", 100},
    {"link text", 90},
    {"linktekst", 90},
    {"meta", -30},
};
constexpr const char* TitleNever[] = {
    "job", "url", "description", "desc", "recpr", "reciprocal", "company", "business",
};

constexpr FieldPhrase DescPhrases[] = {
    {"description", 100},
    {"desc", 95},
    {"descr", 95},
    {"site description", 100},
    {"link description", 100},
    {"link desc", 100},
    {"short description", 100},
    {"summary", 80},
    {"about", 60},
    {"details", 55},
    {"text", 45},
    {"body", 45},
    {"short", 5},
    {"long", -30},
    {"extended", -30},
    {"full", -20},
    {"detailed", -25},
    {"meta", -40},
    {"describe", 85},
    {"comment", 50},
    {"comments", 50},
    // French, German, Spanish and Italian directory scripts
    {"beschreibung", 100},
    {"descripcion", 100},
    {"descrizione", 100},
    {"omschrijving", 100},
    {"beschrijving", 100},
    {"descrição", 100},
    {"descricao", 100},
    {"descripción", 100},
    {"content", 60},
    {"inhoud", 60},
};
constexpr const char* DescNever[] = {
    "keyword",  "keywords", "title",   "url",  "recpr",  "reciprocal",
    "category", "tags",     "captcha", "code", "anchor",
};

constexpr FieldPhrase CategoryPhrases[] = {
    {"category", 100},  {"category id", 100}, {"categoryid", 100}, {"cat", 95},
    {"cat id", 100},    {"catid", 100},       {"cid", 85},         {"categories", 95},
    {"section", 75},    {"topic", 70},        {"subcategory", 80}, {"directory", 50},
    {"link group", 70}, {"linkgroup", 70},    {"genre", 60},       {"parent", 40},
    {"suggest", -30},   {"new", -20},         {"rubrique", 100},   {"categorie", 100},
    {"kategorie", 100}, {"categoria", 100},   {"rubrik", 100},     {"rubriek", 100},
    {"categoría", 100}, {"sect", 85},         {"thematique", 80},  {"thématique", 80},
};
constexpr const char* CategoryNever[] = {"type", "sort", "order", "search"};

constexpr FieldPhrase KeywordsPhrases[] = {
    {"keywords", 100},
    {"keyword", 100},
    {"meta keywords", 100},
    {"key words", 100},
    {"tags", 95},
    {"tag", 85},
    {"keys", 80},
    {"search terms", 80},
    {"site keywords", 100},
    {"mots cles", 100},
    {"mots clés", 100},
    {"schlagworte", 100},
    {"stichworte", 100},
    {"palabras clave", 100},
    {"trefwoorden", 100},
    {"zoekwoorden", 100},
    {"palavras chave", 100},
    {"parole chiave", 100},
    {"schlüsselwörter", 100},
    {"stichwörter", 100},
};
constexpr const char* KeywordsNever[] = {"captcha"};

constexpr FieldPhrase NamePhrases[] = {
    {"name", 90},
    {"your name", 100},
    {"full name", 100},
    {"owner name", 100},
    {"owner", 80},
    {"contact name", 100},
    {"contact person", 100},
    {"contact", 60},
    {"author", 85},
    {"author name", 100},
    {"webmaster", 75},
    {"webmaster name", 100},
    {"submitter", 80},
    {"submitter name", 100},
    {"real name", 100},
    {"first name", 70},
    {"person", 70},
    {"yourname", 100},
    {"ownername", 100},
    {"contactname", 100},
    {"founder", 70},
    {"nom", 80},
    {"votre nom", 100},
    {"nombre", 80},
    {"naam", 85},
    {"uw naam", 100},
    {"je naam", 100},
    {"nome", 80},
    {"seu nome", 100},
    {"il tuo nome", 100},
    {"ihr name", 100},
    {"tu nombre", 100},
};
constexpr const char* NameNever[] = {
    "site",     "website", "web",          "link",         "company",  "business", "user",
    "username", "login",   "domain",       "cat",          "category", "file",     "anchor",
    "page",     "title",   "organisation", "organization", "firm",     "last",     "surname",
    "email",    "mail",    "phone",        "fax",          "tel",      "address",  "url",
    "product",  "app",     "sitename",     "keyword",      "keywords", "startup",  "tool",
    "project",  "service", "brand",        "du",           "sitio",    "seite",    "sito",
};

constexpr FieldPhrase EmailPhrases[] = {
    {"email", 100},
    {"e mail", 100},
    {"mail", 80},
    {"email address", 100},
    {"your email", 100},
    {"owner email", 100},
    {"contact email", 100},
    {"webmaster email", 100},
    {"author email", 100},
    {"emailaddress", 100},
    {"youremail", 100},
    {"owneremail", 100},
    {"courriel", 100},
    {"mailadres", 100},
    {"emailadres", 100},
    {"mailadresse", 100},
    {"correo", 100},
    {"correo electrónico", 100},
    {"posta elettronica", 100},
};
constexpr const char* EmailNever[] = {
    "confirm", "confirmation", "verify", "repeat", "retype", "again", "reenter", "paypal", "friend",
};

constexpr FieldPhrase CompanyPhrases[] = {
    {"company", 100},     {"company name", 100},    {"business", 85},     {"business name", 100},
    {"organization", 95}, {"organisation", 95},     {"org", 70},          {"firm", 85},
    {"corporation", 85},  {"employer", 70},         {"companyname", 100}, {"firma", 100},
    {"société", 100},     {"societe", 100},         {"entreprise", 100},  {"empresa", 100},
    {"azienda", 100},     {"unternehmen", 100},     {"bedrijf", 100},     {"bedrijfsnaam", 100},
    {"firmenname", 100},  {"ragione sociale", 100},
};
constexpr const char* CompanyNever[] = {"phone", "email", "mail", "address", "url", "type"};

constexpr FieldPhrase FaxPhrases[] = {
    {"fax", 100}, {"fax number", 100}, {"facsimile", 100}, {"telefax", 100}, {"faxno", 100},
};
constexpr const char* FaxNever[] = {"email"};

constexpr FieldPhrase PhonePhrases[] = {
    {"phone", 100},        {"telephone", 100},     {"tel", 90},
    {"phone number", 100}, {"phone no", 100},      {"mobile", 75},
    {"cell", 60},          {"contact number", 90}, {"telephone number", 100},
    {"phonenumber", 100},  {"tel no", 100},        {"telefon", 100},
    {"téléphone", 100},    {"telephone", 100},     {"teléfono", 100},
    {"telefono", 100},     {"telefoon", 100},      {"telefoonnummer", 100},
    {"telefone", 100},     {"telefonnummer", 100},
};
constexpr const char* PhoneNever[] = {"fax", "telefax"};

constexpr FieldPhrase CountryPhrases[] = {
    {"country", 100}, {"nation", 80}, {"country code", 90}, {"land", 50},    {"pays", 100},
    {"pais", 100},    {"país", 100},  {"paese", 100},       {"nazione", 90},
};
constexpr const char* CountryNever[] = {"phone"};

constexpr FieldPhrase ZipPhrases[] = {
    {"zip", 100},           {"zip code", 100},
    {"zipcode", 100},       {"postal code", 100},
    {"postcode", 100},      {"post code", 100},
    {"postal", 90},         {"plz", 90},
    {"postalcode", 100},    {"zip postal code", 100},
    {"code postal", 100},   {"codigo postal", 100},
    {"código postal", 100}, {"cap", 60},
    {"postleitzahl", 100},  {"cep", 80},
};
constexpr const char* ZipNever[] = {"email"};

constexpr FieldPhrase StatePhrases[] = {
    {"state", 100},          {"province", 100},  {"region", 85},      {"county", 80},
    {"state province", 100}, {"prov", 80},       {"bundesland", 100}, {"provincia", 100},
    {"estado", 90},          {"provincie", 100}, {"région", 85},      {"regione", 85},
};
constexpr const char* StateNever[] = {"country", "city"};

constexpr FieldPhrase CityPhrases[] = {
    {"city", 100},      {"town", 95},        {"locality", 85}, {"suburb", 75},
    {"city town", 100}, {"ort", 95},         {"stadt", 100},   {"wohnort", 100},
    {"ville", 100},     {"ciudad", 100},     {"citta", 100},   {"città", 100},
    {"plaats", 90},     {"woonplaats", 100}, {"stad", 95},     {"cidade", 100},
};
constexpr const char* CityNever[] = {"state"};

constexpr FieldPhrase AddressPhrases[] = {
    {"address", 95},
    {"street", 90},
    {"street address", 100},
    {"address1", 100},
    {"address 1", 100},
    {"address line 1", 100},
    {"addr", 85},
    {"street1", 95},
    {"postal address", 90},
    {"mailing address", 90},
    {"address line", 90},
    {"strasse", 100},
    {"straße", 100},
    {"anschrift", 100},
    {"adresse postale", 100},
    {"direccion", 100},
    {"dirección", 100},
    {"indirizzo", 100},
    {"rue", 80},
    {"adres", 90},
    {"adresse", 90},
    {"straat", 90},
    {"endereço", 90},
    {"endereco", 90},
    {"rua", 80},
};
constexpr const char* AddressNever[] = {
    "email", "mail",  "web",      "website",   "url",           "ip",    "site", "link",
    "2",     "line2", "webadres", "webadress", "internetadres", "sitio", "sito",
};

constexpr std::array<FieldSynonyms, StandardFieldCount> Table{{
    {StandardField::Url, UrlPhrases, UrlNever},
    {StandardField::Title, TitlePhrases, TitleNever},
    {StandardField::Desc, DescPhrases, DescNever},
    {StandardField::Category, CategoryPhrases, CategoryNever},
    {StandardField::Keywords, KeywordsPhrases, KeywordsNever},
    {StandardField::Name, NamePhrases, NameNever},
    {StandardField::Email, EmailPhrases, EmailNever},
    {StandardField::Company, CompanyPhrases, CompanyNever},
    {StandardField::Fax, FaxPhrases, FaxNever},
    {StandardField::Phone, PhonePhrases, PhoneNever},
    {StandardField::Country, CountryPhrases, CountryNever},
    {StandardField::Zip, ZipPhrases, ZipNever},
    {StandardField::State, StatePhrases, StateNever},
    {StandardField::City, CityPhrases, CityNever},
    {StandardField::Address, AddressPhrases, AddressNever},
}};

} // namespace

std::span<const FieldSynonyms> fieldSynonyms() {
    return Table;
}

/*
 * Answers HTTP requests as a small web directory: it shows add pages, takes submissions and
 * replies with a table of the fields received. setUpDemoEngine registers the handlers; a
 * submission's body or query goes through parseFormData, which splits and decodes it, and then
 * through listPage, which escapes it into HTML. The guarded routes share one Sessions store:
 * reading their add page hands out a cookie and a token, and a post must bring both back.
 * bindExclusively claims the port, after which the caller still has to start the listening.
 */
#include "demoengine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

namespace demo {
namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for other characters, so decode can test and
// convert with the same call.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding in one pass: "a%2Bb+c" gives "a+b c", the %2B becoming 2 * 16 + 11 = 43, a
// plus sign that is not read again as a space. A "%" without two hex digits after it, as in "100%"
// or "%zz", stays as it is.
std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Steps over the two digits; the loop's own ++i passes the "%".
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Pages are Windows-1252, like the submissions they show, so bytes pass through unchanged.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Each input character is looked at once, so the "&" of an entity just written is not
        // escaped a second time.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Leaves <body> open: whoever uses it must append the closing tags. The guarded submit handler
// searches for the charset text in here and swaps it, so the two must change together.
const char* const pageHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
    "<title>Demo Directory</title></head><body>"
    "<p><img src=\"/badge.bmp\" width=\"240\" height=\"48\" alt=\"Demo Directory\"></p>";

// Only the inside of the body, to stand between pageHead and the closing tags. The name "respond"
// and its value "redirect" are what the submit handler compares against; the other fields are
// merely listed back.
const char* const addPage =
    "<h1>Add your site to the Demo Directory</h1>"
    "<form method=\"post\" action=\"/submit\"><table>"
    "<tr><td>Address</td><td><input name=\"site_url\" value=\"http://\"></td></tr>"
    "<tr><td>Title</td><td><input name=\"site_title\"></td></tr>"
    "<tr><td>Description</td><td><textarea name=\"description\"></textarea></td></tr>"
    "<tr><td>Section</td><td><input name=\"section\"></td></tr>"
    "<tr><td>Keywords</td><td><input name=\"keywords\"></td></tr>"
    "<tr><td>Your name</td><td><input name=\"contact\"></td></tr>"
    "<tr><td>E-mail</td><td><input name=\"contact_email\"></td></tr>"
    "<tr><td>Company</td><td><input name=\"company\"></td></tr>"
    "<tr><td>City</td><td><input name=\"city\"></td></tr>"
    "<tr><td>Country</td><td><input name=\"country\"></td></tr>"
    "<tr><td>Answer with</td><td><select name=\"respond\">"
    "<option value=\"list\" selected>the list of fields received</option>"
    "<option value=\"redirect\">302 Found</option></select></td></tr>"
    "</table>"
    "<input type=\"hidden\" name=\"source\" value=\"form\">"
    "<input type=\"submit\" value=\"Add my site\"></form>"
    "<p>Send the field <tt>respond</tt> with the value <tt>redirect</tt> to be answered with "
    "\"302 Found\" instead of this page's list.</p>"
    "<p>The <a href=\"/guarded/add\">guarded add page</a> is built as many engines' are "
    "today: its form takes a submission only with the session cookie and the one-time token "
    "that the page gave out.</p>";

// Rows follow the order of `fields`, and a name sent twice gets two rows. Names are escaped as
// well as values, since both come from the sender. No fields at all gives "0 fields" and a table
// with just its heading.
std::string listPage(const std::string& method, const Fields& fields) {
    std::ostringstream page;
    page << pageHead << "<h1>Thank you!</h1><p>The Demo Directory received " << fields.size()
         << " field" << (fields.size() == 1 ? "" : "s") << " by " << method << ":</p>"
         << "<table border=\"1\" cellpadding=\"3\"><tr><th>Field</th><th>Value</th></tr>";
    for (const auto& [name, value] : fields)
        page << "<tr><td>" << escapeHtml(name) << "</td><td>" << escapeHtml(value) << "</td></tr>";
    page << "</table><p><a href=\"/\">Back to the add page</a></p></body></html>";
    return page.str();
}

// Appends the lowest byte first: 34614, which is 0x8736, in 4 bytes becomes 36 87 00 00. Whatever
// does not fit in `bytes` bytes is dropped.
void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 240 x 48 banner: a blue gradient with a green band, as an uncompressed BMP.
std::string badgePicture() {
    // A BMP row has to fill a multiple of four bytes. 240 * 3 = 720 does, so the pixel loop writes
    // no padding; a width that is not a multiple of four would need it.
    const int width = 240, height = 48, rowBytes = width * 3;
    std::string bmp = "BM";
    // The whole file's size: 14 bytes of file header, 40 of picture header and 720 * 48 of pixels,
    // 34614 together. The fields from here on must keep this order and these widths, as readers
    // find them by position.
    putLittleEndian(bmp, 54 + rowBytes * height, 4);
    putLittleEndian(bmp, 0, 4);
    // Where the pixels begin, right after both headers.
    putLittleEndian(bmp, 54, 4);
    putLittleEndian(bmp, 40, 4);
    putLittleEndian(bmp, width, 4);
    putLittleEndian(bmp, height, 4);
    putLittleEndian(bmp, 1, 2);
    putLittleEndian(bmp, 24, 2);
    putLittleEndian(bmp, 0, 4);
    putLittleEndian(bmp, rowBytes * height, 4);
    for (int i = 0; i < 4; ++i)
        putLittleEndian(bmp, 0, 4);
    // With a positive height the rows run from the bottom up, so y = 0 is the lowest line and the
    // band at y 8 to 15 appears near the lower edge.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool band = y >= 8 && y < 16;
            // Runs from 120 at the left to 120 + 239 * 135 / 240 = 254 at the right, which still
            // fits a byte. Multiplying first matters: x / width alone would be 0 in whole numbers.
            const int blue = 120 + x * 135 / width;
            bmp += static_cast<char>(band ? 60 : blue);    // blue
            bmp += static_cast<char>(band ? 180 : 40 + y); // green
            bmp += static_cast<char>(band ? 60 : 20);      // red
        }
    }
    return bmp;
}

// The guarded add page shows what today's engines do: a search form first, old table
// markup with the labels in cells, a category list with its own values, a one-time token in
// a hidden field tied to a session cookie, and a terms box. UTF-8, like most of them.
std::string guardedAddPage(const std::string& token) {
    // The token goes into the attribute unescaped, which works because Sessions makes it of hex
    // digits alone. The dash in the title is spelled as its three UTF-8 bytes, to agree with the
    // charset declared here and in the handler's content type.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<title>Demo Directory \xE2\x80\x93 guarded add page</title></head><body>"
           "<FORM ACTION=/search METHOD=get><INPUT NAME=q> <INPUT TYPE=submit VALUE=Search>"
           "</FORM>"
           "<H1>Suggest a site</H1>"
           "<FORM ACTION=\"/guarded/submit\" METHOD=POST name=addlink>"
           "<INPUT TYPE=hidden NAME=csrf_token VALUE=\"" +
           token +
           "\"><TABLE>"
           "<TR><TD>Site address:</TD><TD><INPUT NAME=link_url SIZE=40></TD></TR>"
           "<TR><TD>Site title:</TD><TD><INPUT NAME=link_title SIZE=40></TD></TR>"
           "<TR><TD>Description:</TD><TD><TEXTAREA NAME=link_desc ROWS=4></TEXTAREA></TD></TR>"
           "<TR><TD>Category:</TD><TD><SELECT NAME=category_id>"
           "<OPTION VALUE=0>-- Choose a category --"
           "<OPTGROUP LABEL=Business><OPTION VALUE=11>General<OPTION VALUE=12>Finance"
           "<OPTION VALUE=13>Insurance</OPTGROUP>"
           "<OPTGROUP LABEL=Computer><OPTION VALUE=21>Internet<OPTION VALUE=22>Software"
           "<OPTION VALUE=23>Web Design</OPTGROUP>"
           "<OPTGROUP LABEL=Travel><OPTION VALUE=31>Hotels<OPTION VALUE=32>Airlines</OPTGROUP>"
           "<OPTION VALUE=99>Miscellaneous</SELECT></TD></TR>"
           "<TR><TD>Keywords:</TD><TD><INPUT NAME=meta_keywords SIZE=40></TD></TR>"
           "<TR><TD>Your name:</TD><TD><INPUT NAME=owner_name></TD></TR>"
           "<TR><TD>Your e-mail:</TD><TD><INPUT NAME=owner_email TYPE=email></TD></TR>"
           "<TR><TD COLSPAN=2><LABEL><INPUT TYPE=checkbox NAME=agree VALUE=yes CHECKED> "
           "I agree to the submission rules</LABEL></TD></TR>"
           "</TABLE><INPUT TYPE=submit NAME=submit VALUE=\"Suggest site\"></FORM>"
           "</body></html>";
}

// Sessions of the guarded page: each reading of the page gives its session a new token,
// and a submission spends it.
class Sessions {
  public:
    // Takes the session id from the cookie and returns the token for the form. An empty or unknown
    // id is replaced in `session` by a new one, so the caller must send back the changed value. A
    // known id is kept, but its earlier token stops working: of two readings in one session, the
    // later page's form is the one that can be sent.
    std::string open(std::string& session) {
        std::lock_guard lock(mutex_);
        if (session.empty() || !tokens_.count(session)) session = random();
        return tokens_[session] = random();
    }
    // Why a submission is refused, or empty when its token is the session's current one.
    std::string spend(const std::string& session, const std::string& token) {
        std::lock_guard lock(mutex_);
        const auto found = tokens_.find(session);
        // The map's end is ruled out here, before `found` is dereferenced below.
        if (session.empty() || found == tokens_.end())
            return "Your session has expired or was never opened: open the add page first.";
        // A refused token leaves the stored one in place, so a wrong attempt does not use up the
        // form the user has open.
        if (token.empty() || token != found->second)
            return "The form's security token is missing or out of date: reload the add page.";
        found->second = random(); // one use only
        return {};
    }

  private:
    // Makes both session ids and tokens, 32 hex digits each. Call it with mutex_ held, as open and
    // spend do: it advances the shared generator, and locking here again would hang, the mutex not
    // being recursive.
    std::string random() {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (int i = 0; i < 32; ++i)
            text += digits[generator_() % 16];
        return text;
    }
    // Guards the map and the generator, because the library runs handlers on several threads.
    std::mutex mutex_;
    // From session id to the one token that session may spend next.
    std::map<std::string, std::string> tokens_;
    std::mt19937_64 generator_{std::random_device{}()};
};

// Finds one cookie in a header such as "a=1; demo_session=ab", giving "ab". The first match wins,
// and an absent cookie gives an empty string, which Sessions treats as no session.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
    std::istringstream cookies(req.get_header_value("Cookie"));
    std::string part;
    while (std::getline(cookies, part, ';')) {
        const auto start = part.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        part = part.substr(start);
        // The "=" is part of the comparison, so a cookie whose name merely begins with `name` does
        // not match.
        if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    }
    return {};
}

} // namespace

// Splits before decoding, so an encoded "&" or "=" stays inside its value: "a=1%262&b" gives a =
// "1&2" and b = "". The first "=" divides a pair, so "a=b=c" has the value "b=c". Empty pairs, as
// in "a=1&&b=2", are skipped, and repeated names are all kept.
Fields parseFormData(const std::string& text) {
    Fields fields;
    std::istringstream pairs(text);
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
        if (pair.empty()) continue;
        const auto equals = pair.find('=');
        if (equals == std::string::npos)
            fields.emplace_back(decode(pair), "");
        else
            fields.emplace_back(decode(pair.substr(0, equals)), decode(pair.substr(equals + 1)));
    }
    return fields;
}

void setUpDemoEngine(httplib::Server& server, std::function<void(const std::string&)> log) {
    const auto html = "text/html; charset=windows-1252";
    server.Get("/", [html](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(pageHead) + addPage + "</body></html>", html);
    });
    server.Get("/badge.bmp", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(badgePicture(), "image/bmp");
    });
    // Serves both methods. A GET's fields are cut from the raw target and go through the same
    // parser as a POST's body, so order and duplicates survive either way; a target without "?"
    // gives no fields.
    const auto submit = [html](const httplib::Request& req, httplib::Response& res) {
        const auto query = req.target.find('?');
        const Fields fields =
            req.method == "POST"
                ? parseFormData(req.body)
                : parseFormData(query == std::string::npos ? std::string()
                                                           : req.target.substr(query + 1));
        // The request for a redirect counts wherever it stands among the fields, and it replaces
        // the list page.
        for (const auto& [name, value] : fields) {
            if (name == "respond" && value == "redirect") {
                res.status = 302;
                res.set_header("Location", "/");
                res.set_content("<html><body><p>Your site was added. Back to the "
                                "<a href=\"/\">add page</a>.</p></body></html>",
                                html);
                return;
            }
        }
        res.set_content(listPage(req.method, fields), html);
    };
    server.Get("/submit", submit);
    server.Post("/submit", submit);

    // Held by both guarded handlers through the shared pointer, so it outlives this function and a
    // token given out by one is known to the other.
    auto sessions = std::make_shared<Sessions>();
    server.Get("/guarded/add", [sessions](const httplib::Request& req, httplib::Response& res) {
        std::string session = cookieValue(req, "demo_session");
        const std::string token = sessions->open(session);
        res.set_header("Set-Cookie", "demo_session=" + session + "; Path=/; HttpOnly");
        res.set_content(guardedAddPage(token), "text/html; charset=utf-8");
    });
    server.Post(
        "/guarded/submit", [sessions, html](const httplib::Request& req, httplib::Response& res) {
            const Fields fields = parseFormData(req.body);
            std::string token;
            // With several csrf_token fields the last one counts; with none the token stays empty
            // and spend refuses it.
            for (const auto& [name, value] : fields)
                if (name == "csrf_token") token = value;
            const std::string refusal = sessions->spend(cookieValue(req, "demo_session"), token);
            if (!refusal.empty()) {
                res.status = 403;
                res.set_content(std::string(pageHead) + "<h1>Forbidden</h1><p>" + refusal +
                                    "</p></body></html>",
                                html);
                return;
            }
            // The token is already spent here, so sending the same form again is answered with
            // 403.
            std::string page = listPage("POST", fields);
            // The guarded form is sent in UTF-8, and so is the list of what it sent.
            page.replace(page.find("charset=windows-1252"), 20, "charset=utf-8");
            res.set_content(page, "text/html; charset=utf-8");
        });
    // The path is logged without its query, since a GET submission carries its field values there.
    // Without a "?" `query` is npos and substr keeps the whole target.
    server.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
        const auto query = req.target.find('?');
        std::ostringstream line;
        line << req.method << ' ' << req.target.substr(0, query) << ' ' << res.status;
        log(line.str());
    });
}

// Call it before listen_after_bind, and go on to that only when the result is empty.
std::string bindExclusively(httplib::Server& server, int port) {
    // Without SO_REUSEPORT a second listener on the same port fails to bind, as it should.
    server.set_socket_options([](socket_t sock) {
        // Lets a restarted engine take the port again while connections of the previous run are
        // still in TIME_WAIT.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes),
                   sizeof(yes));
    });
    if (server.bind_to_port("127.0.0.1", port)) return {};
    return "cannot listen on 127.0.0.1:" + std::to_string(port) +
           ": the port is in use (is another demo engine running?). Stop that program, or "
           "choose another port with --port.";
}

} // namespace demo

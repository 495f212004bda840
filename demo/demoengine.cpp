#include "demoengine.h"

#include <cstdint>
#include <sstream>

namespace demo {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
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

const char* const pageHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
    "<title>Demo Directory</title></head><body>"
    "<p><img src=\"/badge.bmp\" width=\"240\" height=\"48\" alt=\"Demo Directory\"></p>";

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
    "</table>"
    "<input type=\"hidden\" name=\"source\" value=\"form\">"
    "<input type=\"submit\" value=\"Add my site\"></form>"
    "<p>Send a field <tt>respond</tt> with the value <tt>redirect</tt> to be answered with "
    "\"302 Found\" instead of this page's list.</p>";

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

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 240 x 48 banner: a blue gradient with a green band, as an uncompressed BMP.
std::string badgePicture() {
    const int width = 240, height = 48, rowBytes = width * 3;
    std::string bmp = "BM";
    putLittleEndian(bmp, 54 + rowBytes * height, 4);
    putLittleEndian(bmp, 0, 4);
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
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool band = y >= 8 && y < 16;
            const int blue = 120 + x * 135 / width;
            bmp += static_cast<char>(band ? 60 : blue);    // blue
            bmp += static_cast<char>(band ? 180 : 40 + y); // green
            bmp += static_cast<char>(band ? 60 : 20);      // red
        }
    }
    return bmp;
}

} // namespace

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
    const auto submit = [html](const httplib::Request& req, httplib::Response& res) {
        const auto query = req.target.find('?');
        const Fields fields =
            req.method == "POST"
                ? parseFormData(req.body)
                : parseFormData(query == std::string::npos ? std::string()
                                                           : req.target.substr(query + 1));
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
    server.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
        const auto query = req.target.find('?');
        std::ostringstream line;
        line << req.method << ' ' << req.target.substr(0, query) << ' ' << res.status;
        log(line.str());
    });
}

} // namespace demo

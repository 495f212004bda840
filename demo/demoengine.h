#pragma once
// A small web directory that accepts site submissions, for trying engine definitions out.

#include <httplib.h>

#include <string>
#include <utility>
#include <vector>

namespace demo {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Decodes "a=b&c=d" form data (with "+" and %XX), keeping the fields' order.
Fields parseFormData(const std::string& text);

// Sets up the add page, the form action and the picture on `server`.
// `log` receives one line per request, never a field's value.
void setUpDemoEngine(httplib::Server& server, std::function<void(const std::string&)> log);

// Binds `server` to 127.0.0.1:`port` for itself alone: a port another program (or another
// demo engine) already listens on is refused, where the library's default would share it.
// Gives the reason it cannot listen, or nothing.
std::string bindExclusively(httplib::Server& server, int port);

} // namespace demo

/*
 * Answers POST requests on a local port with bodies built from small blocks that are made once and
 * sent repeatedly. The constructor registers the handlers, binds to a free port and runs the
 * listener on its own thread, returning only when the server is running. Three paths send a fixed
 * number of bytes through answerWith, while the endless one sends chunks until the connection
 * fails or the server stops. The destructor stops the listener before joining its thread.
 */
#include "replyserver.h"

#include <chrono>
#include <csignal>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t BlockBytes = 64 * 1024;

// A page's worth of what engines answer with: paragraphs, links, a table now and then.
std::string htmlBlock() {
    static const char* const Words[] = {"garden",
                                        "tools",
                                        "online",
                                        "shop",
                                        "best",
                                        "quality",
                                        "fresh",
                                        "directory",
                                        "added",
                                        "category",
                                        "<a href=\"/cat/12\">link</a>",
                                        "<b>new</b>"};
    // A fixed seed, so that each run serves the same page.
    std::mt19937 generator(7);
    std::string block;
    // The size is tested between paragraphs only, so the block ends on a whole paragraph, a little
    // over BlockBytes.
    while (block.size() < BlockBytes) {
        block += "<p>";
        for (int i = 0; i < 40; ++i) {
            block += Words[generator() % std::size(Words)];
            block += ' ';
        }
        block += "</p>\n";
        if (generator() % 8 == 0)
            block += "<table><tr><td>Site</td><td>Status</td></tr><tr><td>www.site.example"
                     "</td><td>pending</td></tr></table>\n";
    }
    return block;
}

std::string binaryBlock() {
    std::mt19937 generator(11);
    std::string block(BlockBytes, '\0');
    for (char& c : block)
        c = char(generator());
    return block;
}

// Sends `block` over and over until `total` bytes have gone.
void answerWith(httplib::Response& response, const std::string& block, const char* type) {
    // The provider runs after the handler has returned and holds `block` by reference, so callers
    // must pass a string that outlives the reply.
    response.set_content_provider(
        ReplyServer::ReplyBytes, type,
        [&block](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // Wraps the offset into the block and sends at most the rest of it: with 65,536 bytes,
            // offset 70,000 starts at 4,464 and sends up to 61,072.
            const std::size_t at = offset % block.size();
            return sink.write(block.data() + at, std::min(length, block.size() - at));
        });
}

} // namespace

ReplyServer::ReplyServer() {
#ifdef SIGPIPE
    // A client that hangs up in mid-reply would otherwise end the whole process with this signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Static, because the handlers and their providers use these strings after the constructor has
    // returned.
    static const std::string html = "<html><body>\n" + htmlBlock();
    static const std::string word(BlockBytes, 'a');
    static const std::string binary = binaryBlock();
    server_.Post(HtmlPath, [](const httplib::Request&, httplib::Response& response) {
        answerWith(response, html, "text/html");
    });
    server_.Post(WordPath, [](const httplib::Request&, httplib::Response& response) {
        answerWith(response, word, "text/html");
    });
    server_.Post(BinaryPath, [](const httplib::Request&, httplib::Response& response) {
        answerWith(response, binary, "application/octet-stream");
    });
    server_.Post(EndlessPath, [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html",
                                              [](std::size_t, httplib::DataSink& sink) {
                                                  return sink.write(html.data(), html.size());
                                              });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the reply server could not bind to 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Without this wait a request, or the destructor's stop, could come before the listener runs.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReplyServer::~ReplyServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

// What the checkout tags' tests share: the basket site's replies as a
// scripted server sends them, and the requests it got, URL-decoded.
#ifndef SHOPPINGBASKETCHECKOUTTESTSUPPORT_H
#define SHOPPINGBASKETCHECKOUTTESTSUPPORT_H

#include <string>

inline std::string Reply(const std::string& status_i, const std::string& body_i)
{
    return "HTTP/1.0 " + status_i + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body_i.size()) + "\r\n\r\n" + body_i;
}

inline std::string Decoded(const std::string& text_i)
{
    std::string decoded;
    for (std::size_t i = 0; i < text_i.size(); ++i) {
        if (text_i[i] == '%' && i + 2 < text_i.size()) {
            decoded += static_cast<char>(std::stoi(text_i.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text_i[i] == '+' ? ' ' : text_i[i];
        }
    }
    return decoded;
}

#endif

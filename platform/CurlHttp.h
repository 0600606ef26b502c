// The program's HTTP GET: the protocol, TLS and the web proxy are libcurl's, the inflating of
// gzip and deflate bodies zlib's; this side sets the bound, the time and where an answer may move
// to, and checks a coded body reaches its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Host.h"

struct CurlHttpOptions {
  // A PEM file of the certificates to trust in place of the system's store (empty: the store).
  std::string caFile;
};

// The promises of IHost::HttpGet: the head of each answer, its body as sent and its body with the
// content coding undone may each be maxBytes long, and a larger one is given up as soon as it
// passes the bound (tooLarge); timeoutMs (0: none) runs from the first lookup to the last byte,
// moves included. Asks for gzip and deflate. Follows at most 10 moves, only to http and https
// addresses and never from https to http. The proxy is libcurl's reading of the environment
// (http_proxy, https_proxy, all_proxy, no_proxy; socks proxies too). An answer whose length is told
// more than once (two lengths, or a length and chunks) or not as one plain number, whose transfer
// coding is other than chunked alone, that comes over https with neither a length nor chunks,
// whose head is cut, whose head or trailer holds a folded line, a line that is no field or a
// carriage return that ends no line, or whose status line names an HTTP version its connection
// does not speak is refused as damaged, told in the program's own words. The time limit holds
// whatever the name servers do. Blocks the calling thread; safe to call from any thread.
HttpResult CurlHttpGet(std::string_view url, size_t maxBytes, int timeoutMs, const CurlHttpOptions& options = {});

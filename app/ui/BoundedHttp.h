// The Qt host's GET: HTTP/1.1 on a socket of the calling thread, read as it comes, so that every
// part of an answer is counted against the bound before it is kept and one deadline covers the
// whole exchange. (Qt's own network access reads the head on a thread of its own with no bound
// and cannot be stopped there, and its inflating runs ahead of what the program takes.)
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Host.h"

// The head, the body as sent and the body with its content coding undone may each be maxBytes
// long; a larger one is given up as soon as it passes the bound (tooLarge). timeoutMs (0: none)
// runs from the first lookup to the last byte, moves to other addresses included. Asks for gzip
// and deflate and undoes them itself; an answer in any other coding is refused.
HttpResult BoundedHttpGet(std::string_view url, size_t maxBytes, int timeoutMs);

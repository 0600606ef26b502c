#include "platform/CurlHttp.h"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace {

constexpr int kMaxMoves = 10;

// libcurl's global set-up is not to run twice at once; a function-local static runs it once
// whatever thread asks first.
bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

enum class Coding { Identity, Gzip, Deflate, Unknown };

// The body as it arrives, with its content coding undone by zlib. libcurl would undo it too, but
// takes a compressed stream cut short (its framing whole) as the whole body; here the stream must
// reach its end, with nothing after it. Never more than the bound and one byte is inflated: that
// byte tells the body is larger.
class BodyReader {
 public:
  enum class State { Reading, TooLarge, Damaged, EndsEarly };

  explicit BodyReader(size_t bound) : bound_(bound) {}
  ~BodyReader() {
    if (inflating_) inflateEnd(&z_);
  }
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  void SetCoding(Coding coding) { coding_ = coding; }
  State state() const { return state_; }
  std::string& body() { return body_; }

  // Bytes of the body as sent, in the order they came.
  void Take(std::string_view data) {
    if (state_ != State::Reading) return;
    if ((sent_ += data.size()) > bound_) return Stop(State::TooLarge);
    if (coding_ == Coding::Identity) {
      if (body_.size() + data.size() > bound_) return Stop(State::TooLarge);
      body_.append(data);
      return;
    }
    if (ended_) return Stop(State::Damaged);  // data after the end of the coded stream
    if (!inflating_) {
      // "deflate" is meant as a zlib stream; some servers send the bare deflate data. The first two
      // bytes tell which.
      lead_.append(data);
      if (coding_ == Coding::Deflate && lead_.size() < 2) return;
      int bits = 16 + MAX_WBITS;
      if (coding_ == Coding::Deflate) {
        const unsigned b0 = static_cast<unsigned char>(lead_[0]), b1 = static_cast<unsigned char>(lead_[1]);
        bits = (b0 & 0x0F) == Z_DEFLATED && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0 ? MAX_WBITS : -MAX_WBITS;
      }
      if (inflateInit2(&z_, bits) != Z_OK) return Stop(State::Damaged);
      inflating_ = true;
      const std::string lead = std::move(lead_);
      return Inflate(lead);
    }
    Inflate(data);
  }

  // The body is over: a coded one must have reached the end of its stream.
  void Finish() {
    if (state_ == State::Reading && coding_ != Coding::Identity && !ended_) Stop(State::EndsEarly);
  }

 private:
  void Stop(State state) {
    state_ = state;
    body_.clear();
  }

  void Inflate(std::string_view data) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    while (true) {
      const size_t before = body_.size();
      const size_t room = std::min<size_t>(bound_ + 1 - before, 64 * 1024);
      body_.resize(before + room);
      z_.next_out = reinterpret_cast<Bytef*>(body_.data() + before);
      z_.avail_out = static_cast<uInt>(room);
      const int rc = inflate(&z_, Z_NO_FLUSH);
      body_.resize(before + room - z_.avail_out);
      if (body_.size() > bound_) return Stop(State::TooLarge);
      if (rc == Z_STREAM_END) {
        ended_ = true;
        // A second gzip member or other bytes after the end are no part of this stream.
        if (z_.avail_in > 0) Stop(State::Damaged);
        return;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) return Stop(State::Damaged);
      // Room left over: all the input is taken and nothing more comes out of it yet.
      if (z_.avail_out > 0) return;
    }
  }

  const size_t bound_;
  State state_ = State::Reading;
  Coding coding_ = Coding::Identity;
  uint64_t sent_ = 0;
  std::string lead_;
  z_stream z_{};
  bool inflating_ = false, ended_ = false;
  std::string body_;
};

bool IsMove(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// All the values of the answer's fields of one name, in the order sent.
void FieldValues(CURL* curl, const char* name, std::vector<std::string_view>& values) {
  values.clear();
  for (size_t i = 0;; ++i) {
    curl_header* field = nullptr;
    if (curl_easy_header(curl, name, i, CURLH_HEADER, -1, &field) != CURLHE_OK) break;
    values.push_back(TrimmedBlanks(field->value));
    if (i + 1 >= field->amount) break;
  }
}

// The answer's content coding, from all its Content-Encoding fields.
Coding CodingOf(CURL* curl, std::string& named) {
  std::vector<std::string_view> values;
  FieldValues(curl, "Content-Encoding", values);
  named.clear();
  for (std::string_view v : values) named += (named.empty() ? "" : ",") + std::string(v);
  const std::string coding = ToLower(named);
  if (coding.empty() || coding == "identity") return Coding::Identity;
  if (coding == "gzip" || coding == "x-gzip") return Coding::Gzip;
  if (coding == "deflate") return Coding::Deflate;
  return Coding::Unknown;
}

// Why the answer's framing can't be trusted, or empty. Where the answer's end is told twice, or in
// a way this side and another reader of the same bytes may take differently, its body is not
// taken; over TLS an answer must tell its end itself, because libcurl does not show whether the
// connection's close was TLS's own close or a cut by anyone on the path.
std::string FramingFault(CURL* curl, bool secure, bool bodyTaken) {
  std::vector<std::string_view> lengths, codings;
  FieldValues(curl, "Content-Length", lengths);
  FieldValues(curl, "Transfer-Encoding", codings);
  if (lengths.size() > 1) return "the answer tells its length more than once";
  if (lengths.size() == 1) {
    const std::string_view v = lengths[0];
    // At most 18 digits: any such number fits the 63 bits libcurl counts in.
    if (v.empty() || v.size() > 18 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return "the answer's length is not one plain number";
  }
  if (codings.size() > 1 || (codings.size() == 1 && ToLower(codings[0]) != "chunked"))
    return "the answer's transfer coding is not chunked alone";
  // libcurl reads the chunks and passes over the length; a proxy or cache on the path that reads
  // the length ends the answer elsewhere, and what is left of it takes the next answer's place.
  if (!lengths.empty() && !codings.empty()) return "the answer tells its length both as a number and in chunks";
  // HTTP/2 and later frame every body themselves. libcurl reports the version the status line
  // names, which over HTTP/1 is any text the server sends; an answer that truly came in frames
  // carries libcurl's own ":status" pseudo-field, which no HTTP/1 head can make.
  long version = CURL_HTTP_VERSION_NONE;
  curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
  curl_header* status = nullptr;
  const bool framesItself = curl_easy_header(curl, ":status", 0, CURLH_PSEUDO, -1, &status) == CURLHE_OK;
  if (version != CURL_HTTP_VERSION_1_0 && version != CURL_HTTP_VERSION_1_1 && !framesItself)
    return "the answer's status line names an HTTP version the connection does not speak";
  if (secure && bodyTaken && !framesItself && lengths.empty() && codings.empty())
    return "the answer over https tells neither its length nor its chunks, so a cut can't be told from its end";
  return {};
}

// What one request and its answer leave behind besides libcurl's own result.
struct Exchange {
  explicit Exchange(CURL* c, size_t maxBytes, bool overTls) : curl(c), bound(maxBytes), secure(overTls), reader(maxBytes) {}
  CURL* curl;
  size_t bound;
  bool secure;
  size_t headBytes = 0;       // of the head being read (a proxy's, an interim one, or the answer's)
  bool headWhole = false;     // the answer's own head reached its empty line
  bool headBegun = false;     // a status line came
  bool tooLarge = false;
  bool toldByStatus = false;  // stopped at the end of a head whose status says all
  std::string unknownCoding;  // set when the answer came in a coding not asked for
  std::string badFraming;     // set when the answer's end can't be trusted
  BodyReader reader;
};

// A field line is a name (a token) with the colon right after it. A line with no name before its
// colon, or blanks between the name and the colon, libcurl keeps as a field of a name of its own
// and does not act on: "Transfer-Encoding : chunked" beside a length leaves libcurl reading the
// length and handing on the chunks' framing as the body, while a reader on the path that drops
// the blanks reads chunks.
bool IsFieldLine(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

size_t OnHeadLine(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const size_t n = size * count;
  // After the answer's own head only its trailer comes, which has no status line.
  const bool firstLine = x.headBytes == 0 && !x.headWhole;
  x.headBegun = true;
  if ((x.headBytes += n) > x.bound) {
    x.tooLarge = true;
    return 0;
  }
  // libcurl ends a line at its LF alone. A carriage return anywhere but before that LF, and a line
  // folded onto the one before it, are read one way here and another by other readers of the same
  // bytes (a folded "Transfer-Encoding:" leaves libcurl reading chunks as the body): damage.
  std::string_view line(data, n);
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.find('\r') != std::string_view::npos) {
    x.badFraming = "the answer's head has a carriage return that ends no line";
    return 0;
  }
  if (!firstLine && (line.starts_with(' ') || line.starts_with('\t'))) {
    x.badFraming = "the answer's head has a line folded onto the one before it";
    return 0;
  }
  if (!firstLine && !line.empty() && !IsFieldLine(line)) {
    x.badFraming = std::string(x.headWhole ? "the answer's trailer" : "the answer's head") +
                   " has a field without a plain name right before its colon";
    return 0;
  }
  if (!line.empty()) return n;
  // The end of a head. Each head has the bound of its own.
  x.headBytes = 0;
  long status = 0;
  curl_easy_getinfo(x.curl, CURLINFO_RESPONSE_CODE, &status);
  // 0: a proxy's answer to the tunnel request; 1xx: an interim answer, the real one follows.
  if (status < 200) return n;
  x.headWhole = true;
  // Checked before any body is read: a badly framed answer could also take the next one's place
  // on a connection used again.
  x.badFraming = FramingFault(x.curl, x.secure, status == 200);
  if (!x.badFraming.empty()) return 0;
  // libcurl tells where a move goes once its answer is whole; its body is counted and dropped.
  if (IsMove(status)) return n;
  if (status != 200) {
    // Only the answer the program takes needs its body: a refusal is told by its status.
    x.toldByStatus = true;
    return 0;
  }
  curl_off_t announced = -1;
  if (curl_easy_getinfo(x.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0 &&
      static_cast<uint64_t>(announced) > x.bound) {
    // Given up before its data comes.
    x.tooLarge = true;
    return 0;
  }
  std::string named;
  const Coding coding = CodingOf(x.curl, named);
  if (coding == Coding::Unknown) {
    x.unknownCoding = named;
    return 0;
  }
  x.reader.SetCoding(coding);
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const size_t n = size * count;
  x.reader.Take(std::string_view(data, n));
  if (x.reader.state() == BodyReader::State::TooLarge) x.tooLarge = true;
  return x.reader.state() == BodyReader::State::Reading ? n : 0;
}

// The address's scheme in lower case, empty when it is no address libcurl reads.
std::string SchemeOf(const std::string& address) {
  std::unique_ptr<CURLU, CurlDeleter> url(curl_url());
  char* scheme = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
    return {};
  std::string out = ToLower(scheme);
  curl_free(scheme);
  return out;
}

// libcurl's results in the program's own words; the texts stay the same across libcurl versions.
std::string FailureText(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: return "the server's name was not found";
    case CURLE_COULDNT_RESOLVE_PROXY: return "the proxy's name was not found";
    case CURLE_COULDNT_CONNECT: return "no connection to the server";
    case CURLE_PEER_FAILED_VERIFICATION: return "the server's certificate is not trusted";
    case CURLE_SSL_CONNECT_ERROR: return "no secure connection to the server";
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return "the connection closed before the answer was whole";
    // A connection reset, and libcurl's word for damaged chunked framing.
    case CURLE_RECV_ERROR: return "the answer broke off or is badly framed";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: return "the server's answer is not HTTP";
    // Also libcurl's word for a field of the head longer than it reads.
    case CURLE_OUT_OF_MEMORY: return "the answer's head is too long to read, or no memory was left";
    default: return "the download failed (libcurl " + std::to_string(static_cast<int>(rc)) + ")";
  }
}

}  // namespace

HttpResult CurlHttpGet(std::string_view url, size_t maxBytes, int timeoutMs, const CurlHttpOptions& options) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  HttpResult result;
  const std::string timedOut = "no whole answer within " + std::to_string((timeoutMs + 999) / 1000) + " s";
  std::unique_ptr<CURL, CurlDeleter> curl(CurlReady() ? curl_easy_init() : nullptr);
  if (!curl) {
    result.error = "no memory for the download";
    return result;
  }
  std::string address(url), scheme = SchemeOf(address);
  for (int moves = 0;; ++moves) {
    if (scheme != "http" && scheme != "https") {
      result.error = "not an http or https address: " + address;
      return result;
    }
    long remainingMs = 0;
    if (timeoutMs > 0) {
      remainingMs = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (remainingMs <= 0) {
        result.error = timedOut;
        return result;
      }
    }
    Exchange x(curl.get(), maxBytes, scheme == "https");
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    // Moves are followed here, where each is checked before any request goes to it.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Asked for, and handed over as sent: BodyReader undoes them.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Brenlo");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A name lookup runs on a thread of libcurl's that nothing can stop; at the deadline it is
    // left to end alone (its end is the system resolver's own give-up), so the cleanup does not
    // wait for the name servers.
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeadLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
    if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
    const CURLcode rc = curl_easy_perform(c);

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    if (rc == CURLE_OK && status == 200) x.reader.Finish();
    if (x.tooLarge) {
      result.tooLarge = true;
      result.error = "the answer is larger than " + SizeText(maxBytes);
      return result;
    }
    if (rc == CURLE_OPERATION_TIMEDOUT) {
      result.error = timedOut;
      return result;
    }
    // libcurl keeps each field of a head or a trailer before it hands the line on, and refuses,
    // with its word for a bad argument, a line it can't keep: one folded onto the status line,
    // where there is no field to fold onto, or a line without a colon. (A line with a colon but no
    // plain name before it libcurl keeps; OnHeadLine refuses it.)
    if (rc == CURLE_BAD_FUNCTION_ARGUMENT && x.headBegun && x.badFraming.empty())
      x.badFraming = "the answer's head or trailer has a line that is neither a field nor the rest of one";
    if (!x.badFraming.empty()) {
      result.error = x.badFraming;
      return result;
    }
    if (!x.unknownCoding.empty()) {
      result.error = "the answer came coded as \"" + x.unknownCoding + "\", which was not asked for";
      return result;
    }
    if (x.reader.state() == BodyReader::State::Damaged || x.reader.state() == BodyReader::State::EndsEarly) {
      result.error = x.reader.state() == BodyReader::State::Damaged ? "the answer's compressed data is damaged"
                                                                    : "the answer's compressed data ends early";
      return result;
    }
    if (rc != CURLE_OK && !x.toldByStatus) {
      result.error = FailureText(rc);
      return result;
    }
    // libcurl takes a connection closed within the head, right after the status line, for a whole
    // answer without a body.
    if (!x.headWhole) {
      result.error = FailureText(CURLE_PARTIAL_FILE);
      return result;
    }
    const char* location = nullptr;
    if (IsMove(status) && curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      if (moves == kMaxMoves) {
        result.error = "moved more than " + std::to_string(kMaxMoves) + " times";
        return result;
      }
      const std::string next = location, nextScheme = SchemeOf(next);
      // Followed as far as it stays as safe: never from https down to plain http.
      if (scheme == "https" && nextScheme == "http") {
        result.error = "moved from https to a less safe address";
        return result;
      }
      address = next;
      scheme = nextScheme;
      continue;
    }
    result.ok = status == 200 && rc == CURLE_OK;
    if (result.ok) result.body = std::move(x.reader.body());
    else result.error = "HTTP status " + std::to_string(status);
    return result;
  }
}
